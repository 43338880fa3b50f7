# host_program_options(TARGET [LEVEL]) - a program of the build (never a module): the panel
# simulator, tests, art generators. It links statically, so it needs no DLL of the compiler's,
# computes with SSE2, as every machine that runs it today can, and is optimised at LEVEL (-O2
# unless another is given).
function(host_program_options target)
    set(level -O2)
    if(ARGC GREATER 1)
        set(level ${ARGV1})
    endif()
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse ${level}
                           -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
    target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp)
endfunction()
