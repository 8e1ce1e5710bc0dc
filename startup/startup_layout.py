#!/usr/bin/env python3
"""Makes startup/startup-layout.ld, the list of the input sections that the static program's
start-up touches, which the static link places together (cmake/StaticLink.cmake).

    python3 startup/startup_layout.py

Builds the program without the layout in build-layout/ with a GNU ld link map, traces the
code it executes on the real CPU (startup/startup_trace.c single-steps it, so that the C
library takes the paths it takes outside a tracer) and the data it touches (valgrind's
lackey), finds the input section of each address in the map, and adds the sections it has
not listed yet to the list, after those it has. Run it with each supported toolchain, in a
chroot of each Debian release: the list then serves them all, since a name that matches
nothing is ignored. x86-64 only, as the tracer is; the static link uses the list on x86-64
alone. Needs cmake, a C and C++ compiler, GNU ld and valgrind.

The C library picks each string function's variant by CPU when the program starts (an
ifunc: strlen-evex.o on a CPU with AVX-512, strlen-avx2.o with AVX2, strlen-sse2.o with
neither), so the code is traced three times, the second and third with glibc told that the
CPU has no AVX-512, and no AVX2 either. Every variant of each such function is listed, and
they are placed by kind (all the EVEX ones, then all the AVX2 ones, ...), so that the
variants any one CPU runs lie together, whichever CPU traced the list.
"""
import bisect
import os
import re
import subprocess
import sys

source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.join(source, "build-layout")
script = os.path.join(source, "startup", "startup-layout.ld")
# What is placed, and where: the output section each kind of input section goes with.
placed = {".text": "text", ".rodata": "rodata", ".bss": "bss"}
# Larger read-only sections spread start-up's data over more pages than they save.
largest_rodata = 1024
# The CPUs traced, as glibc's tunables describe them: this one, one without AVX-512 and one
# without AVX2 (and so without AVX-512) either.
masks = ["", "-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD", "-AVX2,-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD"]
# A libc.a member that holds one CPU's variant of a function, named after the function and
# the instructions it uses: strlen-evex.o, memmove-ssse3.o, strcspn-generic.o.
variant_member = re.compile(
    r"libc\.a\(([A-Za-z0-9_]+)-(?:sse[0-9_]*|ssse3|avx[0-9]*|evex[0-9]*|erms|generic)(?:-[A-Za-z0-9_-]+)?\.o\)$")
variant_line = re.compile(r"^\s+\*libc\.a:([A-Za-z0-9_]+)-\*\.o\((\S+)\)$")
variants_note = "    /* every CPU's variant of the string functions above, by kind */\n"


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
    if re.match(r"^\.(text|rodata|bss)\.(?!str\d|cst\d)", section) and not variant_member.search(file):
        return f"*({section})"
    member = re.search(r"([^/]+\.a)\(([^)]+)\)$", file)
    if member:
        return f"*{member[1]}:{member[2]}({section})"
    return f"*{os.path.basename(file)}({section})"


def touched(sections, addresses):
    """The patterns of the sections that hold the addresses, by kind, in first-touch order,
    and the functions of the variant members among them."""
    starts = [s[0] for s in sections]
    found = {kind: [] for kind in placed.values()}
    families = set()
    for address in addresses:
        at = bisect.bisect_right(starts, address) - 1
        if at < 0:
            continue
        begin, size, section, file, output = sections[at]
        kind = placed.get(output)
        if kind is None or address >= begin + size or (kind == "rodata" and size > largest_rodata):
            continue
        variant = variant_member.search(file)
        if kind == "text" and variant:
            families.add(variant[1])
            continue
        name = pattern(section, file)
        if name not in found[kind]:
            found[kind].append(name)
    return found, families


def listed():
    """The patterns the list has now, by kind, and its variant families and their kinds."""
    found = {kind: [] for kind in placed.values()}
    families, variant_kinds = set(), set()
    if os.path.exists(script):
        kind = None
        with open(script) as text:
            for line in text:
                match = re.match(r"^\s+\.(\w+)\.startup_layout", line)
                variant = variant_line.match(line)
                if match:
                    kind = match[1]
                elif variant:
                    families.add(variant[1])
                    variant_kinds.add(variant[2])
                elif line.startswith("    *") and kind:
                    found[kind].append(line.strip())
    return found, families, variant_kinds


def main():
    program = os.path.join(build, "times-table")
    run("cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTIMES_TABLE_STARTUP_LAYOUT=OFF",
        f"-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map={program}.map", stdout=subprocess.DEVNULL)
    run("cmake", "--build", build, stdout=subprocess.DEVNULL)
    tracer = os.path.join(build, "startup_trace")
    run("cc", "-O2", "-o", tracer, os.path.join(source, "startup", "startup_trace.c"))
    code = []
    for mask in masks:
        environment = [f"GLIBC_TUNABLES=glibc.cpu.hwcaps={mask}"] if mask else []
        code += run(tracer, program, *environment, stdout=subprocess.PIPE, text=True).stdout.split()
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
    found, families = touched(sections, [int(a, 16) for a in code])
    found_data, _ = touched(sections, [int(a, 16) for a in data])
    found["rodata"], found["bss"] = found_data["rodata"], found_data["bss"]
    kept, kept_families, variant_kinds = listed()
    before = {kind: set(names) for kind, names in kept.items()}
    for kind, names in found.items():
        kept[kind] += [name for name in names if name not in before[kind]]
    # Every kind of section that a variant of these functions comes in, with this toolchain.
    all_families = kept_families | families
    for _, _, section, file, output in sections:
        variant = variant_member.search(file)
        if output == ".text" and variant and variant[1] in all_families:
            variant_kinds.add(section)
    # The most specialised kinds first, and the baseline (plain .text: SSE2, ERMS) last.
    kinds = sorted(variant_kinds, key=lambda kind: (kind == ".text", kind))
    with open(script, "w") as out:
        out.write("/* The input sections the static program's start-up touches, placed together before\n"
                  "   the rest of their kind (and, for the read-only data, after it, outside the code's\n"
                  "   segment), so that start-up faults in fewer pages. Made by startup/startup_layout.py,\n"
                  "   with each supported toolchain in turn; a name that matches nothing is ignored. */\n")
        for kind in ("text", "rodata", "bss"):
            noload = " (NOLOAD)" if kind == "bss" else ""
            out.write(f"SECTIONS\n{{\n  .{kind}.startup_layout{noload} :\n  {{\n")
            out.writelines(f"    {name}\n" for name in kept[kind])
            if kind == "text":
                out.write(variants_note)
                out.writelines(f"    *libc.a:{family}-*.o({section})\n"
                               for section in kinds for family in sorted(all_families))
            # Read-only data after the rest of it: INSERT BEFORE .rodata would put it in the
            # code's segment.
            where = "AFTER .rodata" if kind == "rodata" else f"BEFORE .{kind}"
            out.write(f"  }}\n}}\nINSERT {where};\n")
    added = sum(len(kept[kind]) - len(before[kind]) for kind in kept) + len(families - kept_families)
    print(f"{script}: {added} sections and functions added, {sum(len(v) for v in kept.values())} sections and "
          f"{len(all_families)} functions' variants in all", file=sys.stderr)


if __name__ == "__main__":
    main()
