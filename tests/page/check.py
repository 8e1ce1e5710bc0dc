#!/usr/bin/env python3
"""Opens the web page from disk in a browser, headless, through the browser's own
WebDriver, waits until the page says that its program has ended (or could not run), and
fails unless it shows what is expected: standard output byte for byte, standard error, and
the exit status, or the failure. The browser's profile and temporary files are the test's
own, in a folder of its own in the system's temporary folder (short, since Chromium's
socket paths must be), removed on the way out.

  check.py --browser chromium --program PATH --driver PATH --page PAGE
           [--output FILE | --output-text TEXT] [--error-text TEXT]
           (--status N | --failure REGEX) [--timeout SECONDS]

TEXT takes \\t and \\n. Without --error-text, standard error must be empty.

Where the kernel gives user namespaces (or the user is root), the browser runs in a
network namespace of its own, with only a loopback device, which the WebDriver needs:
the page must work with no network. Where it refuses them (inside a chroot, or a
container that blocks them), the test runs without that namespace and, for a user other
than root, without Chromium's sandbox, which needs them too, and says so.
"""
import argparse
import ctypes
import fcntl
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile

CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1


def fail(message):
    print(f"check.py: {message}", file=sys.stderr)
    sys.exit(1)


def unescaped(text):
    return text.replace("\\t", "\t").replace("\\n", "\n")


def without_network():
    """Moves this process into a network namespace of its own, with its loopback device up.
    Returns None, or why it could not."""
    libc = ctypes.CDLL(None, use_errno=True)
    uid, gid = os.getuid(), os.getgid()
    flags = CLONE_NEWNET if uid == 0 else CLONE_NEWUSER | CLONE_NEWNET
    if libc.unshare(flags) != 0:
        return os.strerror(ctypes.get_errno())
    if uid != 0:
        # The same user and group inside as outside, so that files keep their owner.
        for name, text in (("setgroups", "deny"), ("uid_map", f"{uid} {uid} 1"), ("gid_map", f"{gid} {gid} 1")):
            with open(f"/proc/self/{name}", "w", encoding="ascii") as mapping:
                mapping.write(text)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        request = struct.pack("16sH14x", b"lo", 0)
        current = struct.unpack("16sH14x", fcntl.ioctl(control, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack("16sH14x", b"lo", current | IFF_UP))
    return None


def first_difference(expected, written):
    """The first line that differs, as both, in Python's escapes."""
    expected_lines = expected.splitlines(keepends=True)
    written_lines = written.splitlines(keepends=True)
    for number in range(max(len(expected_lines), len(written_lines))):
        want = expected_lines[number] if number < len(expected_lines) else "nothing (the end)"
        got = written_lines[number] if number < len(written_lines) else "nothing (the end)"
        if want != got:
            return f"differing first at line {number + 1}:\n    expected {want!r}\n    shown    {got!r}"
    return "differing"


def read_page(arguments, isolation_note):
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import WebDriverWait

    options = webdriver.ChromeOptions()
    options.binary_location = arguments.program
    # No traffic of the browser's own (updates, sync), which would only be refused.
    for option in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                   f"--user-data-dir={arguments.work}/profile"):
        options.add_argument(option)
    if os.getuid() == 0 or isolation_note:
        # Chromium will not run its sandbox as root, and without user namespaces it has none.
        options.add_argument("--no-sandbox")
    service = Service(executable_path=arguments.driver, log_path=f"{arguments.work}/driver.log")
    url = "file://" + "/".join(
        part.replace("%", "%25").replace(" ", "%20").replace("#", "%23").replace("?", "%3F")
        for part in os.path.abspath(arguments.page).split("/"))
    try:
        driver = webdriver.Chrome(service=service, options=options)
    except WebDriverException as error:
        log = open(f"{arguments.work}/driver.log", encoding="utf-8", errors="replace").read()
        fail(f"could not start {arguments.program} through {arguments.driver}: {error.msg}\n{log}")
    try:
        driver.get(url)
        ended = "const state = document.getElementById('status').dataset; return 'exitStatus' in state || 'failed' in state"
        try:
            WebDriverWait(driver, arguments.timeout, poll_frequency=0.1).until(lambda d: d.execute_script(ended))
        except TimeoutException:
            status = driver.execute_script("return document.getElementById('status').textContent")
            fail(f"the page ({url}) did not say within {arguments.timeout} s that its program ended; "
                 f"it says: [{status}]")
        return driver.execute_script("""
            const text = (id) => document.getElementById(id).textContent;
            const status = document.getElementById('status');
            return {output: text('standard-output'), error: text('standard-error'), ending: status.textContent,
                    exitStatus: status.dataset.exitStatus ?? null, failed: 'failed' in status.dataset};
        """)
    finally:
        driver.quit()


def main():
    # Stopped (by ctest's time limit, say), it still cleans up on the way out.
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, lambda received, _: sys.exit(128 + received))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--browser", required=True, choices=["chromium"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--page", required=True)
    expected_output = parser.add_mutually_exclusive_group(required=True)
    expected_output.add_argument("--output")
    expected_output.add_argument("--output-text")
    parser.add_argument("--error-text", default="")
    ending = parser.add_mutually_exclusive_group(required=True)
    ending.add_argument("--status", type=int)
    ending.add_argument("--failure")
    parser.add_argument("--timeout", type=float, default=60)
    arguments = parser.parse_args()

    if arguments.output is not None:
        with open(arguments.output, encoding="utf-8", newline="") as expected_file:
            expected = expected_file.read()
    else:
        expected = unescaped(arguments.output_text)
    isolation_note = without_network()
    if isolation_note:
        sandbox = "" if os.getuid() == 0 else " and without Chromium's sandbox"
        print(f"check.py: the kernel refuses user namespaces here ({isolation_note}): the page runs with the "
              f"network of this machine{sandbox}", file=sys.stderr)

    arguments.work = tempfile.mkdtemp(prefix="times-table-page.")
    # The driver's and the browser's own temporary files go in the work folder too.
    os.environ["TMPDIR"] = arguments.work
    tempfile.tempdir = arguments.work
    try:
        shown = read_page(arguments, isolation_note)
    finally:
        shutil.rmtree(arguments.work, ignore_errors=True)

    what = f"the page in {arguments.browser}"
    problems = []
    if shown["output"] != expected:
        problems.append(f"shows {len(shown['output'].encode())} bytes of standard output where "
                        f"{len(expected.encode())} were expected, {first_difference(expected, shown['output'])}")
    if shown["error"] != unescaped(arguments.error_text):
        problems.append(f"shows standard error {shown['error']!r}, not {unescaped(arguments.error_text)!r}")
    if arguments.status is not None and shown["exitStatus"] != str(arguments.status):
        problems.append(f"shows exit status {shown['exitStatus']} (failed: {shown['failed']}), not "
                        f"{arguments.status}, and says: [{shown['ending']}]")
    if arguments.failure is not None and not (shown["failed"] and re.search(arguments.failure, shown["ending"])):
        problems.append(f"does not say that the program could not run, matching /{arguments.failure}/: it says "
                        f"[{shown['ending']}] (failed: {shown['failed']}, exit status {shown['exitStatus']})")
    if problems:
        fail(what + "".join(f"\n  {problem}" for problem in problems))
    print(f"{what}: as expected, and it says: [{shown['ending']}]")


if __name__ == "__main__":
    main()
