# host_program_options(TARGET) - a program of the build (never a module): the panel simulator,
# tests, art generators. It links statically, so it needs no DLL of the compiler's, and computes
# with SSE2, as every machine that runs it today can.
function(host_program_options target)
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse -O2
                           -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
    target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp)
endfunction()
