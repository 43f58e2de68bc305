#!/usr/bin/python3
"""vsftpd on 127.0.0.1 for the updater's end-to-end TLS test and benchmark.

  vsftpd_server.py --root DIR --work DIR --tls-cert PEM --tls-key PEM [--port N]

Runs as root (vsftpd locks the account into DIR). Serves DIR to the
anonymous account (user "anonymous", any password; DIR must
not be writable by others), read-only, with ssl_enable=YES and vsftpd's
defaults for the rest: TLS required for the login and the data
(force_anon_*_ssl), and data connections that must resume the control
connection's TLS session (require_ssl_reuse). Its configuration and log go to
--work. Prints "vsftpd_server: listening on 127.0.0.1:PORT" once vsftpd takes
connections (--port 0, the default, takes a free port) and ends vsftpd when
it is ended itself.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys
import time

START_LIMIT = 20  # seconds vsftpd may take to listen


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def config(arguments, port):
    # The anonymous account is locked into --root, so that "/download/" is
    # --root's folder; vsftpd needs root for that, and an empty folder of its
    # own to start from.
    empty = os.path.join(arguments.work, "empty")
    os.makedirs(empty, mode=0o755, exist_ok=True)
    return "\n".join([f"secure_chroot_dir={empty}",
        "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", f"listen_port={port}", "background=NO",
        "anonymous_enable=YES", "local_enable=NO", "write_enable=NO",
        "no_anon_password=YES", f"anon_root={arguments.root}", "pasv_enable=YES", "pasv_address=127.0.0.1",
        "seccomp_sandbox=NO", "ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES",
        "force_anon_data_ssl=YES", f"rsa_cert_file={arguments.tls_cert}",
        f"rsa_private_key_file={arguments.tls_key}", "xferlog_enable=YES", "log_ftp_protocol=YES",
        "vsftpd_log_file=" + os.path.join(arguments.work, "vsftpd.log"), "dual_log_enable=YES",
        "xferlog_std_format=NO", "",
    ])


def wait_listening(port, process):
    deadline = time.monotonic() + START_LIMIT
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    for name in ("--root", "--work", "--tls-cert", "--tls-key"):
        parser.add_argument(name, required=True)
    parser.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args()
    port = arguments.port or free_port()
    conf = os.path.join(arguments.work, "vsftpd.conf")
    with open(conf, "w") as out:
        out.write(config(arguments, port))
    process = subprocess.Popen(["/usr/sbin/vsftpd", conf])
    signal.signal(signal.SIGTERM, lambda *_: process.terminate())
    if not wait_listening(port, process):
        process.kill()
        sys.exit("vsftpd_server: vsftpd did not come up")
    print("vsftpd_server: listening on 127.0.0.1:%d" % port, flush=True)
    process.wait()


if __name__ == "__main__":
    main()
