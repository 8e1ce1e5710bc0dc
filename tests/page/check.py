#!/usr/bin/env python3
"""Opens the web page from disk in a browser, headless, through the browser's own driver,
waits until the page says that its program has ended (or could not run), and fails unless
it shows what is expected: standard output byte for byte, standard error, and the exit
status, or the failure. What the page holds must also be what a person sees: the visible
text of each (WebDriver's element text, which leaves out what is hidden), with its runs
of white space taken as one space, must be the same.

  check.py --browser chromium|firefox|webkit --program PATH --driver PATH --bwrap PATH --page PAGE
           [--output FILE | --output-text TEXT] [--error-text TEXT]
           (--status N | --failure REGEX | --still-running SECONDS)
           [--start-limit SECONDS] [--page-limit SECONDS]

TEXT takes \\t and \\n. Without --error-text, standard error must be empty. With
--still-running, the program must still be running after SECONDS, with the page still
answering and saying so. The browser must start within the start limit (120 s), and the
page must then say that its program ended within the page limit (60 s); a test that runs
out of either says which. The browsers and their drivers, all Debian's:
  chromium  PATH: chromium; --driver: chromedriver, through Python's Selenium
  firefox   PATH: Firefox ESR, through its own Marionette protocol; --driver: a perl
            with Firefox::Marionette, which runs marionette.pl beside this file
  webkit    PATH: WebKitGTK's MiniBrowser; --driver: WebKitWebDriver, through Selenium,
            on an X display of the test's own (Xvfb)

Each browser's profile, cache, temporary files and display are the test's own, in a
folder of its own in the system's temporary folder (short, since Chromium's socket paths
must be), and are gone on the way out, also when the test is killed: a watcher that
outlives it ends what it started and removes the folder.

Where the kernel gives user namespaces (or the user is root), the test runs again in a
network namespace of its own that bwrap makes, with only a loopback device, which the
drivers need: the page must work with no network. Where it refuses them (inside a chroot, or a container
that blocks them), the test runs without that namespace, and without the browser's
sandbox where that needs them too, and says so.
"""
import argparse
import ctypes
import inspect
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Run in the page once it has loaded: whether the program has ended, and what the page holds.
ENDED = "const state = document.getElementById('status').dataset; return 'exitStatus' in state || 'failed' in state;"
SHOWN = """
const text = (id) => document.getElementById(id).textContent;
const status = document.getElementById('status');
return {output: text('standard-output'), error: text('standard-error'), ending: status.textContent,
        exitStatus: status.dataset.exitStatus === undefined ? null : status.dataset.exitStatus,
        failed: 'failed' in status.dataset};
"""
# The elements whose visible text is read, by the names SHOWN gives their text.
VISIBLE = {"output": "standard-output", "error": "standard-error", "ending": "status"}
RUNNING = "Running the program\u2026"


class OutOfTime(Exception):
    """A time limit of the test ran out: which one."""


def within(seconds, what):
    """Raises OutOfTime(WHAT) in this thread after SECONDS, until within(0, ...)."""
    def ran_out(_number, _frame):
        raise OutOfTime(what)
    signal.signal(signal.SIGALRM, ran_out)
    signal.setitimer(signal.ITIMER_REAL, seconds)


def seen(text):
    """Text as a person compares it: its runs of white space as one space, none at the ends."""
    return " ".join(text.split())


def fail(message):
    print(f"check.py: {message}", file=sys.stderr)
    sys.exit(1)


def unescaped(text):
    return text.replace("\\t", "\t").replace("\\n", "\n")


def without_network(bwrap):
    """Runs this test again, from the start, in a network namespace of its own (and but for
    root a user namespace) that BWRAP makes, with the loopback device up; or returns why it
    cannot, or None in that run."""
    if os.environ.get("CHECK_PY_WITHOUT_NETWORK") == "1":
        return None
    wrapped = [bwrap, "--dev-bind", "/", "/", "--unshare-net", "--die-with-parent", "--"]
    probe = subprocess.run(wrapped + ["true"], capture_output=True, text=True, check=False)
    if probe.returncode != 0:
        return probe.stderr.strip() or f"bwrap exited with status {probe.returncode}"
    os.environ["CHECK_PY_WITHOUT_NETWORK"] = "1"
    os.execv(bwrap, wrapped + [sys.executable, os.path.abspath(__file__)] + sys.argv[1:])


def file_url(path):
    return "file://" + "/".join(
        part.replace("%", "%25").replace(" ", "%20").replace("#", "%23").replace("?", "%3F")
        for part in os.path.abspath(path).split("/"))


def log_of(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.read()
    except OSError:
        return ""


def wait_and_read(run, visible, arguments):
    """Waits until the page says that its program ended (or, with --still-running, for that
    long), and returns what the page holds (SHOWN) and, under "visible", what it shows.
    RUN runs a script in the page; VISIBLE gives an element's visible text by its id."""
    deadline = time.monotonic() + (arguments.still_running or arguments.page_limit)
    while not run(ENDED):
        if time.monotonic() > deadline:
            if arguments.still_running:
                break
            fail(f"the page did not say within {arguments.page_limit} s that its program ended; it says: "
                 f"[{visible('status')}]")
        time.sleep(0.1)
    shown = run(SHOWN)
    shown["visible"] = {name: visible(element) for name, element in VISIBLE.items()}
    return shown


def read_with_selenium(arguments, work, url, unsandboxed):
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.common.by import By

    driver_log = f"{work}/driver.log"

    def service(module):  # the driver's Service, in the words of this Selenium (4.8 or later)
        words = inspect.signature(module.Service.__init__).parameters
        log = {"log_output": driver_log} if "log_output" in words else {"log_path": driver_log}
        return module.Service(executable_path=arguments.driver, **log)

    within(arguments.start_limit, f"the browser did not start within the start limit, {arguments.start_limit} s")
    try:
        if arguments.browser == "chromium":
            from selenium.webdriver.chrome import service as chrome_service
            options = webdriver.ChromeOptions()
            options.binary_location = arguments.program
            # No traffic of the browser's own (updates, sync), which would only be refused.
            for option in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                           f"--user-data-dir={work}/profile"):
                options.add_argument(option)
            if os.getuid() == 0 or unsandboxed:
                # Chromium will not run its sandbox as root, and without user namespaces it has none.
                options.add_argument("--no-sandbox")
            driver = webdriver.Chrome(service=service(chrome_service), options=options)
        else:
            from selenium.webdriver.webkitgtk import service as webkit_service
            options = webdriver.WebKitGTKOptions()
            options.binary_location = arguments.program
            options.add_argument("--automation")
            if "service" in inspect.signature(webdriver.WebKitGTK.__init__).parameters:
                driver = webdriver.WebKitGTK(options=options, service=service(webkit_service))
            else:  # Selenium 4.8, Debian 12's
                driver = webdriver.WebKitGTK(executable_path=arguments.driver, options=options,
                                             service_log_path=driver_log)
    except WebDriverException as error:
        fail(f"could not start {arguments.program} through {arguments.driver}: {error.msg}\n{log_of(driver_log)}")
    finally:
        within(0, "")
    try:
        within(arguments.page_limit, f"the page ({url}) did not answer within the page limit, {arguments.page_limit} s")
        driver.get(url)
        return wait_and_read(driver.execute_script, lambda element: driver.find_element(By.ID, element).text,
                             arguments)
    finally:
        # A browser that does not quit in time is ended with the rest, after.
        within(10, "the browser did not quit within 10 s")
        try:
            driver.quit()
        except (OutOfTime, WebDriverException):
            pass
        finally:
            within(0, "")


def read_with_marionette(arguments, url):
    helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "marionette.pl")
    limits = [str(arguments.start_limit), str(arguments.page_limit), str(arguments.still_running or 0)]
    elements = [f"{name}={element}" for name, element in VISIBLE.items()]
    ran = subprocess.run([arguments.driver, helper, arguments.program, url, *limits, ENDED, SHOWN, *elements],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
    if ran.returncode != 0:
        fail(f"could not read the page ({url}) in {arguments.program} through Marionette: marionette.pl exited "
             f"with {ran.returncode} and said:\n{ran.stderr}")
    return json.loads(ran.stdout)


def own_display(work, attempts=3):
    """Starts Xvfb on a display that no other server has, and returns it with its number.
    Xvfb started beside others at once sometimes fails to compile its keymap and exits;
    it is started again, up to ATTEMPTS times."""
    log_path = f"{work}/xvfb.log"
    for _ in range(attempts):
        ready_read, ready_write = os.pipe()
        with open(log_path, "w", encoding="utf-8") as log:
            # Sent SIGTERM when this process dies, killed or not, so that it removes its socket.
            server = subprocess.Popen(["Xvfb", "-displayfd", str(ready_write), "-nolisten", "tcp", "-screen", "0",
                                       "1280x1024x24"], pass_fds=[ready_write], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=log, preexec_fn=ended_with_this_process)
        os.close(ready_write)
        with os.fdopen(ready_read, "rb") as ready:
            number = ready.readline().decode().strip()
        if number:
            return server, f":{number}"
        server.wait()
    fail(f"Xvfb did not start, {attempts} times; the last said: {log_of(log_path)}")


def read_page(arguments, work, unsandboxed):
    url = file_url(arguments.page)
    if arguments.browser == "firefox":
        return read_with_marionette(arguments, url)
    if arguments.browser == "chromium":
        return read_with_selenium(arguments, work, url, unsandboxed)
    server, os.environ["DISPLAY"] = own_display(work)
    if unsandboxed:
        os.environ["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"  # its sandbox needs user namespaces
    try:
        return read_with_selenium(arguments, work, url, unsandboxed)
    finally:
        server.terminate()
        server.wait()


def ended_with_this_process():
    """In a child, before its exec: SIGTERM when its parent dies."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def watched_over(work):
    """Makes this process lead a process group of its own, which the browsers and drivers it
    starts join, and starts a watcher outside it that, once this process is gone, however it
    ended (CTest kills a test past its time limit with SIGKILL), ends the group and removes
    WORK. Its parent's end (ctest stopped) ends this process with SIGTERM, so with its clean-up."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    if os.getpgid(0) != os.getpid():  # a session's leader leads its group already
        os.setpgid(0, 0)
    watcher = """
import os, shutil, signal, sys, time
if os.fork():
    os._exit(0)  # the watcher is not this process's child, which waits for its own at the end
signal.signal(signal.SIGHUP, signal.SIG_IGN)
sys.stdin.buffer.read()  # the end of file: this process is gone
for ending in (signal.SIGTERM, signal.SIGKILL):
    try:
        os.killpg(int(sys.argv[1]), ending)
    except ProcessLookupError:
        break
    time.sleep(2)
shutil.rmtree(sys.argv[2], ignore_errors=True)
"""
    read_end, write_end = os.pipe()  # the write end, this process's alone, closes as it ends
    subprocess.run([sys.executable, "-c", watcher, str(os.getpid()), work], stdin=read_end,
                   stdout=subprocess.DEVNULL, start_new_session=True, check=True)
    os.close(read_end)
    return write_end


def adopt_orphans():
    """Makes this process the parent of every process its children leave behind (a
    browser's helpers outlive its driver's quit), so that it can wait for them."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def end_descendants(grace=10):
    """Waits for every process left, for GRACE seconds at most, then kills what remains."""
    deadline = time.monotonic() + grace
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0 and time.monotonic() > deadline:
            for entry in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                        parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                except (OSError, ValueError, IndexError):
                    continue
                if parent == os.getpid():
                    try:
                        os.kill(int(entry), signal.SIGKILL)
                    except ProcessLookupError:
                        pass
        elif pid == 0:
            time.sleep(0.05)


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


def main():
    # Stopped (by ctest's time limit, say), it still cleans up on the way out.
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, lambda received, _: sys.exit(128 + received))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--browser", required=True, choices=["chromium", "firefox", "webkit"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--bwrap", required=True)
    parser.add_argument("--page", required=True)
    expected_output = parser.add_mutually_exclusive_group(required=True)
    expected_output.add_argument("--output")
    expected_output.add_argument("--output-text")
    parser.add_argument("--error-text", default="")
    ending = parser.add_mutually_exclusive_group(required=True)
    ending.add_argument("--status", type=int)
    ending.add_argument("--failure")
    ending.add_argument("--still-running", type=float)
    parser.add_argument("--start-limit", type=float, default=120)
    parser.add_argument("--page-limit", type=float, default=60)
    arguments = parser.parse_args()
    if arguments.still_running is not None and not 0 < arguments.still_running < arguments.page_limit - 10:
        parser.error("--still-running takes a time over 0 and at least 10 s under the page limit")

    if arguments.output is not None:
        with open(arguments.output, encoding="utf-8", newline="") as expected_file:
            expected = expected_file.read()
    else:
        expected = unescaped(arguments.output_text)
    refused = without_network(arguments.bwrap)
    unsandboxed = refused is not None and os.getuid() != 0
    if refused:
        sandbox = f" and without {arguments.browser}'s sandbox" if unsandboxed else ""
        print(f"check.py: the kernel refuses the namespaces here ({refused}): the page runs with the "
              f"network of this machine{sandbox}", file=sys.stderr)

    work = tempfile.mkdtemp(prefix="times-table-page.")
    watched_over(work)
    # The browsers' and drivers' own files go in the work folder: temporary files, profiles,
    # caches and settings.
    for variable, folder in (("TMPDIR", ""), ("HOME", "home"), ("XDG_CACHE_HOME", "cache"),
                             ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "run")):
        os.environ[variable] = os.path.join(work, folder)
        os.makedirs(os.environ[variable], mode=0o700, exist_ok=True)
    tempfile.tempdir = work
    adopt_orphans()
    try:
        shown = read_page(arguments, work, unsandboxed)
    except OutOfTime as limit:
        fail(str(limit))
    finally:
        end_descendants()
        shutil.rmtree(work, ignore_errors=True)

    what = f"the page in {arguments.browser}"
    error = unescaped(arguments.error_text)
    visible = shown["visible"]
    problems = []
    if shown["output"] != expected:
        problems.append(f"holds {len(shown['output'].encode())} bytes of standard output where "
                        f"{len(expected.encode())} were expected, {first_difference(expected, shown['output'])}")
    if shown["error"] != error:
        problems.append(f"holds standard error {shown['error']!r}, not {error!r}")
    for name, wanted in (("standard output", expected), ("standard error", error)):
        key = "output" if name == "standard output" else "error"
        if seen(visible[key]) != seen(wanted):
            problems.append(f"shows a person {name} as {seen(visible[key])!r}, not {seen(wanted)!r}")
    says = seen(visible["ending"])
    if arguments.status is not None:
        wanted = f"The program ended with exit status {arguments.status}."
        if shown["exitStatus"] != str(arguments.status) or says != wanted:
            problems.append(f"says [{says}] with exit status {shown['exitStatus']} in its data (failed: "
                            f"{shown['failed']}), not [{wanted}] with {arguments.status}")
    elif arguments.failure is not None:
        if not (shown["failed"] and says.startswith("The program could not run to its end: ")
                and re.search(arguments.failure, says)):
            problems.append(f"does not say that the program could not run, matching /{arguments.failure}/: it says "
                            f"[{says}] (failed: {shown['failed']}, exit status {shown['exitStatus']})")
    elif shown["exitStatus"] is not None or shown["failed"] or says != RUNNING:
        problems.append(f"says [{says}] (failed: {shown['failed']}, exit status {shown['exitStatus']}) after "
                        f"{arguments.still_running} s, not [{RUNNING}]")
    if problems:
        fail(what + "".join(f"\n  {problem}" for problem in problems))
    print(f"{what}: as expected, and it says: [{says}]")


if __name__ == "__main__":
    main()
