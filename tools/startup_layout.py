#!/usr/bin/env python3
"""Regenerates cmake/startup-layout.ld, the list of the input sections that the static
program's start-up touches, which the static link places together (cmake/StaticLink.cmake).

    python3 bench/startup_layout.py

Builds the program without the layout in build-layout/ with a GNU ld link map, traces
the code it executes on the real CPU (bench/startup_trace.c single-steps it, so that the
C library takes the paths it takes outside a tracer) and the data it touches (valgrind's
lackey), finds the input section of each address in the map, and adds the sections it
has not listed yet to the list, after those it has. Run it with each supported toolchain
(in a chroot of each Debian release): the list then serves them all, since a name that
matches nothing is ignored. Needs cmake, a C and C++ compiler, GNU ld and valgrind;
x86-64 only, as the tracer is.
"""
import bisect
import os
import re
import subprocess
import sys

source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.join(source, "build-layout")
script = os.path.join(source, "cmake", "startup-layout.ld")
# What is placed, and where: the output section each kind of input section goes with.
placed = {".text": "text", ".rodata": "rodata", ".bss": "bss"}
# Larger read-only sections spread start-up's data over more pages than they save.
largest_rodata = 1024


def run(*command, **options):
    return subprocess.run(command, check=True, env=dict(os.environ, LC_ALL="C"), **options)


def input_sections(map_file):
    """(start, size, section, file, output section) of every input section in a GNU ld map."""
    sections, output, pending = [], None, None
    with open(map_file) as text:
        lines = text.read().split("\n")
    start = lines.index("Linker script and memory map")
    for line in lines[start:]:
        if re.match(r"^\.\S+", line):
            output = line.split()[0]
        if pending:
            match = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if match:
                sections.append((int(match[1], 16), int(match[2], 16), pending, match[3], output))
            pending = None
            continue
        match = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if match:
            sections.append((int(match[2], 16), int(match[3], 16), match[1], match[4], output))
        elif re.match(r"^ \.\S+\s*$", line):
            pending = line.split()[0]
    return sorted(s for s in sections if s[0] > 0 and s[1] > 0)


def pattern(section, file):
    """The section as a linker script names it: by its name where that is a function's or an
    object's own (-ffunction-sections, -fdata-sections), else by its archive member."""
    if re.match(r"^\.(text|rodata|bss)\.(?!str\d|cst\d)", section):
        return f"*({section})"
    member = re.search(r"([^/]+\.a)\(([^)]+)\)$", file)
    if member:
        return f"*{member[1]}:{member[2]}({section})"
    return f"*{os.path.basename(file)}({section})"


def touched(sections, addresses):
    """The patterns of the sections that hold the addresses, by kind, in first-touch order."""
    starts = [s[0] for s in sections]
    found = {kind: [] for kind in placed.values()}
    for address in addresses:
        at = bisect.bisect_right(starts, address) - 1
        if at < 0:
            continue
        begin, size, section, file, output = sections[at]
        kind = placed.get(output)
        if kind is None or address >= begin + size or (kind == "rodata" and size > largest_rodata):
            continue
        name = pattern(section, file)
        if name not in found[kind]:
            found[kind].append(name)
    return found


def listed():
    """The patterns the list has now, by kind."""
    found = {kind: [] for kind in placed.values()}
    if os.path.exists(script):
        kind = None
        with open(script) as text:
            for line in text:
                match = re.match(r"^\s+\.(\w+)\.startup_layout", line)
                if match:
                    kind = match[1]
                elif line.startswith("    *") and kind:
                    found[kind].append(line.strip())
    return found


def main():
    program = os.path.join(build, "times-table")
    run("cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTIMES_TABLE_STARTUP_LAYOUT=OFF",
        f"-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map={program}.map", stdout=subprocess.DEVNULL)
    run("cmake", "--build", build, stdout=subprocess.DEVNULL)
    tracer = os.path.join(build, "startup_trace")
    run("cc", "-O2", "-o", tracer, os.path.join(source, "bench", "startup_trace.c"))
    code = run(tracer, program, stdout=subprocess.PIPE, text=True).stdout.split()
    log = program + ".lackey"
    run("env", "-i", "valgrind", "--tool=lackey", "--trace-mem=yes", f"--log-file={log}", program,
        stdout=subprocess.DEVNULL)
    data = []
    with open(log) as text:
        for line in text:
            fields = line.split()
            if len(fields) == 2 and fields[0] in ("L", "S", "M"):
                data.append(fields[1].split(",")[0])
    sections = input_sections(program + ".map")
    found = touched(sections, [int(a, 16) for a in code])
    found_data = touched(sections, [int(a, 16) for a in data])
    found["rodata"], found["bss"] = found_data["rodata"], found_data["bss"]
    kept = listed()
    before = {kind: set(names) for kind, names in kept.items()}
    for kind, names in found.items():
        kept[kind] += [name for name in names if name not in before[kind]]
    with open(script, "w") as out:
        out.write("/* The input sections the static program's start-up touches, placed together before\n"
                  "   the rest of their kind, so that start-up faults in fewer pages. Made by\n"
                  "   bench/startup_layout.py, with each supported toolchain in turn; a name that\n"
                  "   matches nothing is ignored. */\n")
        for kind in ("text", "rodata", "bss"):
            noload = " (NOLOAD)" if kind == "bss" else ""
            out.write(f"SECTIONS\n{{\n  .{kind}.startup_layout{noload} :\n  {{\n")
            out.writelines(f"    {name}\n" for name in kept[kind])
            out.write(f"  }}\n}}\nINSERT BEFORE .{kind};\n")
    added = sum(len(kept[kind]) - len(before[kind]) for kind in kept)
    print(f"{script}: {added} sections added, {sum(len(v) for v in kept.values())} in all", file=sys.stderr)


if __name__ == "__main__":
    main()
