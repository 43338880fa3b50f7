# gauge_library(NAME DEF RC BASE SOURCES...) - a DLL named NAME.gau built as a gauge module is: it
# links no run-time library, runs on a plain Pentium under Windows 95, exports only what its .def
# file names, and builds byte for byte the same wherever the tree lies.
# gauge_module(...) - the same, for a module that ships: copied into dist/ and installed.
set(GAUGE_MODULE_FLAGS
    -march=pentium -mtune=pentium -mfpmath=387 -mno-sse
    -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables
    -ffreestanding -fno-stack-protector -fno-builtin
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

function(gauge_library name def rc base)
    add_library(${name} MODULE ${ARGN} ${rc} ${def}
                ${CMAKE_SOURCE_DIR}/framework/module_entry.cpp)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/framework
                                               ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_MODULE_FLAGS}>)
    target_link_options(${name} PRIVATE
        -nostdlib -nostartfiles -s
        -Wl,--entry,_ModuleEntryPoint@12
        -Wl,--no-insert-timestamp
        -Wl,--image-base,${base}
        -Wl,--major-os-version,4 -Wl,--minor-os-version,0
        -Wl,--subsystem,windows:4.0
        -Wl,--enable-reloc-section)
endfunction()

function(gauge_module name def rc base)
    gauge_library(${name} ${def} ${rc} ${base} ${ARGN})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${DIST_DIR}/)
    install(TARGETS ${name} LIBRARY DESTINATION . RUNTIME DESTINATION .)
endfunction()
