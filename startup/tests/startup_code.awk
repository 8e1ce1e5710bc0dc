# Reads what startup/startup_trace printed (the addresses of the code a run executed, in hex,
# one a line) for startup/tests/startup.cmake, which passes the bounds in hex as well.
#   awk -v region_start=... -v region_end=... -v text_start=... -v text_end=... -f startup_code.awk ADDRESSES
# prints "pages N", the distinct 4 KiB pages of code executed, and "outside ADDRESS" for each
# address in the program's .text that lies outside the laid-out region.
#   awk -v mode=name -f startup_code.awk SYMBOLS OUTSIDE
# names the functions that hold those addresses, once each: SYMBOLS is `nm -n`'s listing,
# OUTSIDE the "outside" lines.
function value(hex,    digits, n, i) {
    digits = "0123456789abcdef"
    hex = tolower(hex)
    sub(/^0x/, "", hex)
    n = 0
    for (i = 1; i <= length(hex); i++) {
        n = n * 16 + index(digits, substr(hex, i, 1)) - 1
    }
    return n
}
BEGIN {
    if (mode != "name") {
        rs = value(region_start); re = value(region_end); ts = value(text_start); te = value(text_end)
    }
}
mode == "name" && FILENAME == ARGV[1] {
    if ($2 ~ /^[tTwWi]$/) {
        symbols++; at[symbols] = value($1); named[symbols] = $3
    }
    next
}
mode == "name" && $1 == "outside" {
    a = value($2); low = 1; high = symbols; found = 0
    while (low <= high) {  # the last symbol at or before the address
        middle = int((low + high) / 2)
        if (at[middle] <= a) { found = middle; low = middle + 1 } else { high = middle - 1 }
    }
    name = found ? named[found] : $2
    if (!(name in said)) { said[name]; print name }
}
mode == "name" { next }
NF {
    a = value($1); page = int(a / 4096)
    if (!(page in pages)) { pages[page]; count++ }
    if (a >= ts && a < te && (a < rs || a >= re)) print "outside " $1
}
END {
    if (mode != "name") print "pages " count + 0
}
