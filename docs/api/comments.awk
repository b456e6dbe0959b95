# Doxygen input filter for the public headers: their comments are plain `//`
# lines written for people reading the header. A run of such lines directly
# above a declaration becomes that declaration's documentation (`///`); a run
# followed by a blank line or a preprocessor line, and the "// ---- Title"
# section lines, stay plain comments. A comment after a member on its line
# (`x = 1; // ...`) documents that member.
function flush(asDoc,    i) {
    for (i = 0; i < count; i++) {
        line = held[i]
        if (asDoc) {
            sub(/\/\//, "///", line)
            # Dots standing alone at the end of a line ("near ..") are text,
            # not Doxygen's end-of-list marker.
            if (line ~ /[ \t]\.\.$/) {
                sub(/\.\.$/, "\\.\\.", line)
            }
        }
        print line
    }
    count = 0
}
/^[ \t]*\/\/ ----/ {
    flush(0)
    print
    next
}
/^[ \t]*\/\/( |$)/ {
    held[count++] = $0
    next
}
{
    flush($0 !~ /^[ \t]*(#|$)/)
    if ($0 ~ /[;,][ \t]*\/\/ / && $0 !~ /"/) {
        sub(/[ \t]*\/\/ /, " ///< ")
    }
    print
}
END { flush(0) }
