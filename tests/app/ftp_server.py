#!/usr/bin/python3
"""The file server of the updater's tests: pyftpdlib on 127.0.0.1.

One account whose home (the login directory) is --root; the archives lie in
its "download" folder. Prints "ftp_server: listening on 127.0.0.1:PORT" once
it accepts connections (--port 0 takes a free port) and appends every command
it receives to --log, one per line (the password masked). Commands and names
travel in GBK, as the product sends them.

Faults a test can ask for:
  --no-rest           REST is refused (502), so downloads cannot restart
  --drop-after N      the server ends once N bytes of a download have gone out
  --stall-after N     a download stops moving after N bytes, the connection open
  --abort-after N     reading the file fails after N bytes of a download, so the
                      server closes the data connection and answers 426 alone
  --banner-length N   the greeting line is N characters long
  --masquerade ADDR   the 227 reply names ADDR instead of the server's address
  --rest-ignored      REST is answered 350, but every download sends the whole file
  --no-size           SIZE is refused (502), so no size is known
  --silent-greeting   a connection is taken and never greeted
  --endless-greeting  the greeting is a multi-line reply that never ends
  --endless-listing   NLST sends names without end
  --fake-auth         AUTH is answered 234, and the server goes on in clear text

With --tls-cert and --tls-key (PEM files) the server is pyftpdlib's
TLS_FTPHandler and requires TLS on the control and the data connections.
"""
import argparse
import errno
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--no-rest", action="store_true")
    parser.add_argument("--drop-after", type=int, default=-1)
    parser.add_argument("--stall-after", type=int, default=-1)
    parser.add_argument("--abort-after", type=int, default=-1)
    parser.add_argument("--banner-length", type=int, default=0)
    parser.add_argument("--masquerade", default="")
    parser.add_argument("--tls-cert", default="")
    parser.add_argument("--tls-key", default="")
    for fault in ("--rest-ignored", "--no-size", "--silent-greeting", "--endless-greeting", "--endless-listing",
                  "--fake-auth"):
        parser.add_argument(fault, action="store_true")
    return parser.parse_args()


class EndlessProducer:
    """Makes the same block of lines again and again, for ever."""

    def __init__(self, line):
        self._block = line * (65536 // len(line))

    def more(self):
        return self._block


class FaultyFile:
    """A file being downloaded that breaks off after a number of bytes."""

    def __init__(self, file, drop_after, stall_after, abort_after):
        self._file = file
        self._sent = 0
        self._drop_after = drop_after
        self._stall_after = stall_after
        self._abort_after = abort_after

    def read(self, size=-1):
        if 0 <= self._drop_after <= self._sent:
            os._exit(0)  # every connection closes with the process
        if 0 <= self._abort_after <= self._sent:
            raise OSError(errno.EIO, os.strerror(errno.EIO))
        while 0 <= self._stall_after <= self._sent:
            time.sleep(3600)  # the whole server stands still, connections open
        data = self._file.read(size)
        self._sent += len(data)
        return data

    def __getattr__(self, name):
        return getattr(self._file, name)


def make_handler(arguments):
    log = open(arguments.log, "a", encoding="utf-8")

    class FaultyFS(AbstractedFS):
        def open(self, filename, mode):
            file = super().open(filename, mode)
            faults = (arguments.drop_after, arguments.stall_after, arguments.abort_after)
            if "r" in mode and max(faults) >= 0:
                return FaultyFile(file, *faults)
            return file

    base = TLS_FTPHandler if arguments.tls_cert else FTPHandler

    class Handler(base):
        abstracted_fs = FaultyFS
        if arguments.tls_cert:
            certfile = arguments.tls_cert
            keyfile = arguments.tls_key
            tls_control_required = True
            tls_data_required = True
        use_sendfile = False  # every download goes through FaultyFS.open's file
        if arguments.banner_length > 0:
            banner = "x" * arguments.banner_length
        if arguments.masquerade:
            masquerade_address = arguments.masquerade

        # Names travel in GBK both ways: commands in, the name listing out.
        def decode(self, data):
            return data.decode("gbk", self.unicode_errors)

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "NLST" and not isproducer:
                data = data.decode("utf8").encode("gbk", self.unicode_errors)
            super().push_dtp_data(data, isproducer, file, cmd)

        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ****" if cmd == "PASS" else line
            log.write(shown + "\n")
            log.flush()
            super().pre_process_command(line, cmd, arg)

        if arguments.no_rest:
            def ftp_REST(self, line):
                self.respond("502 Command not implemented.")

        if arguments.rest_ignored:
            def ftp_REST(self, line):
                self.respond("350 Restarting at position %s." % line)

        if arguments.no_size:
            def ftp_SIZE(self, path):
                self.respond("502 Command not implemented.")

        if arguments.silent_greeting:
            def handle(self):
                pass

        if arguments.endless_greeting:
            def handle(self):
                self.push_with_producer(EndlessProducer(b"220-welcome, and more welcome\r\n"))

        if arguments.fake_auth:
            proto_cmds = dict(FTPHandler.proto_cmds)
            proto_cmds["AUTH"] = dict(perm=None, auth=False, arg=True, help="Syntax: AUTH <SP> TLS.")

            def ftp_AUTH(self, line):
                self.respond("234 AUTH TLS successful.")

        if arguments.endless_listing:
            def ftp_NLST(self, path):
                self.push_dtp_data(EndlessProducer(b"another-archive.zip\r\n"), isproducer=True, cmd="NLST")

    return Handler


def main():
    arguments = parse_arguments()
    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, arguments.root, perm="elradfmwMT")
    handler = make_handler(arguments)
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", arguments.port), handler)
    port = server.socket.getsockname()[1]
    print("ftp_server: listening on 127.0.0.1:%d" % port, flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
