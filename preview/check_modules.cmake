# cmake -DRUNNER=... -DPANELSIM=... -DTABLE=... -DOUT=... -DMODULES=A.gau|B.gau... -P check_modules.cmake
# `panelsim check` over every registered module together, against the table of variables, as the
# build's last word on them. A finding (a variable the table lacks, a defaultSize of 0) fails the
# build, naming the gauge and the fix; warnings (a base or a bitmap shared with another module)
# are printed in the build's output. OUT keeps what it said, and is written only when the
# modules pass, so that a failed check runs again at the next make.
string(REPLACE "|" ";" modules "${MODULES}")
file(REMOVE ${OUT})
execute_process(COMMAND ${RUNNER} ${PANELSIM} check --variables ${TABLE} ${modules}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "panelsim check failed (exit ${status}): ${err}")
endif()
string(REGEX REPLACE "[^\n]*: clean: [^\n]*\n" "" said "${out}")
if(status EQUAL 1)
    string(REPLACE ";" "<semicolon>" text "${out}${err}")  # a list's separator, in the lines' text
    string(REGEX MATCHALL "[^\n]+" lines "${text}")
    set(findings)
    foreach(line ${lines})
        if(NOT line MATCHES "^[^:]+\\.gau: (warning: |clean: |no findings, |[0-9]+ finding)")
            string(REPLACE "<semicolon>" ";" line "${line}")
            string(APPEND findings "  ${line}\n")
        endif()
    endforeach()
    message(FATAL_ERROR "panelsim check of every module together finds what a panel would trip on; fix each "
                        "in its gauge's folder:\n${findings}(all it said:\n${out}${err})")
endif()
file(WRITE ${OUT} "${out}${err}")
if(said)
    message(WARNING "panelsim check, every module together (${OUT}):\n${said}")
endif()
