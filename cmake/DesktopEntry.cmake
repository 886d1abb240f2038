# quillmere_write_desktop_entry(<template> <output> <bindir>)
# Runs at install time: writes the desktop entry with Exec= naming the program under the
# install prefix, quoted as the Desktop Entry specification asks (a prefix may hold blanks
# or characters the desktop would read otherwise).
function(quillmere_write_desktop_entry template output bindir)
    set(program "${CMAKE_INSTALL_PREFIX}/${bindir}/quillmere")
    # Inside double quotes, backslash, double quote, backtick and dollar take a backslash.
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\1" program "${program}")
    set(program "\"${program}\"")
    # Then the rules of every string value: backslashes doubled; "%" starts a field code.
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REPLACE "%" "%%" program "${program}")
    set(QUILLMERE_EXEC "${program}")
    configure_file("${template}" "${output}" @ONLY)
endfunction()
