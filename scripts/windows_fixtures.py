#!/usr/bin/python3
"""Extracts every shared fixture with the Windows zip-extract.exe under
wine64 and checks each entry against manifest.tsv: every entry of a method
the engine decodes (and, for the encrypted ones, with the password the
manifest names) must come out with its SHA-256, and the exit status must
say whether everything was extracted. Where a Linux zip-extract is given,
its tree and exit status for each archive must be the same.

usage: windows_fixtures.py WINE_RUN PREFIX ZIP_EXTRACT_EXE FIXTURES_DIR WORK_DIR [LINUX_ZIP_EXTRACT]
"""
import csv
import hashlib
import os
import re
import shutil
import subprocess
import sys

DECODED_METHODS = {"0", "1", "2", "3", "4", "5", "6", "8"}


def read_manifest(fixtures):
    with open(os.path.join(fixtures, "manifest.tsv"), newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    by_archive = {}
    for row in rows:
        by_archive.setdefault(row["archive"], []).append(row)
    return by_archive


def password_of(rows):
    for row in rows:
        found = re.search(r"password (\S+)", row.get("note") or "")
        if found:
            return found.group(1)
    return None


def expected_entries(rows, password):
    """The entries that must come out, and whether all of them are all there is."""
    wanted, complete = [], True
    for row in rows:
        if row["method"] == "-":  # the archive itself is unreadable
            complete = False
            continue
        decodable = row["method"] in DECODED_METHODS and row["sha256"] != "-"
        if decodable and (row["encrypted"] == "0" or password):
            wanted.append(row)
        else:
            complete = False
    return wanted, complete


def tree(root):
    """Every file and folder under root with the SHA-256 of each file."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(folder, d), root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return found


def run(command):
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")


def check_archive(args, archive, rows):
    wine_run, prefix, exe, fixtures, work = args[:5]
    linux = args[5] if len(args) > 5 else None
    password = password_of(rows)
    options = ["-q"] + (["-p", password] if password else [])
    out = os.path.join(work, "windows", archive)
    os.makedirs(out, exist_ok=True)
    source = os.path.join(fixtures, archive)
    result = run([wine_run, prefix, exe] + options + ["Z:" + source, "Z:" + out])
    problems = []
    wanted, complete = expected_entries(rows, password)
    for row in wanted:
        path = os.path.join(out, row["entry"])
        if row["entry"].endswith("/"):
            if not os.path.isdir(path):
                problems.append("missing folder " + row["entry"])
            continue
        if not os.path.isfile(path):
            problems.append("missing " + row["entry"])
            continue
        with open(path, "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != row["sha256"]:
                problems.append("wrong content of " + row["entry"])
    if complete and result.returncode != 0:
        problems.append("exit status %d, 0 expected" % result.returncode)
    if not complete and result.returncode == 0:
        problems.append("exit status 0, though not every entry can be extracted")
    if linux:
        reference = os.path.join(work, "linux", archive)
        os.makedirs(reference, exist_ok=True)
        linux_result = run([linux] + options + ["--threads", "1", source, reference])
        if linux_result.returncode != result.returncode:
            problems.append("exit status %d, the Linux build's %d" % (result.returncode, linux_result.returncode))
        if tree(reference) != tree(out):
            problems.append("the tree differs from the Linux build's")
    return result, problems


def main(args):
    if len(args) < 5:
        sys.exit(__doc__)
    fixtures, work = args[3], args[4]
    shutil.rmtree(work, ignore_errors=True)
    failed = checked = 0
    for archive, rows in sorted(read_manifest(fixtures).items()):
        result, problems = check_archive(args, archive, rows)
        checked += sum(1 for row in rows if row["method"] != "-")
        status = "ok" if not problems else "FAILED"
        print("%-70s exit %d  %s" % (archive, result.returncode, status))
        for problem in problems:
            print("    " + problem)
        if problems:
            print("    zip-extract said: " + result.stdout.strip().replace("\n", "\n    "))
            failed += 1
    archives = len(read_manifest(fixtures))
    print("zip-extract.exe on %d fixture archives (%d entries): %d archives as expected, %d not"
          % (archives, checked, archives - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
