# gauge_library(NAME DEF RC BASE SOURCES...) - a DLL named NAME.gau built as a gauge module is: it
# links no run-time library, runs on a plain Pentium under Windows 95, exports only what its .def
# file names, and builds byte for byte the same wherever the tree lies.
# gauge_module(...) - the same, for a module that ships: copied into dist/, installed, and
# registered, so that every check made of all modules, the previews and the release take it.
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
    # The name for the records and resources of a module written from the kit (tools/new-gauge):
    # text for the code, a bare word for resource scripts (windres loses the quotes of a -D).
    target_compile_definitions(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:GAUGE_NAME="${name}">
                                               $<$<COMPILE_LANGUAGE:RC>:GAUGE_NAME_WORD=${name}>)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${DIST_DIR}/)
    install(TARGETS ${name} LIBRARY DESTINATION . RUNTIME DESTINATION .)
    math(EXPR base "${base}" OUTPUT_FORMAT HEXADECIMAL)
    set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_ENTRIES "${base}:${name}")
    # The module's previews, once its folder has named them all (gauge_preview).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL gauge_previews_target ${name})")
endfunction()

# gauge_modules(VAR) - the registered modules' target names, in the order of their preferred
# bases: the order they were added in, Verrack first.
function(gauge_modules var)
    get_property(entries GLOBAL PROPERTY GAUGE_MODULE_ENTRIES)
    list(SORT entries)
    list(TRANSFORM entries REPLACE "^[^:]*:" "")
    set(${var} ${entries} PARENT_SCOPE)
endfunction()

# gauge_module_files(VAR) - the registered modules' built files, in the same order.
function(gauge_module_files var)
    gauge_modules(modules)
    set(files)
    foreach(module ${modules})
        list(APPEND files $<TARGET_FILE:${module}>)
    endforeach()
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# gauge_preview(MODULE NAME ARG...) - dist/preview/NAME from `panelsim ARG...`, remade whenever
# panelsim or the module changes. The command names the panelsim target, so it runs through the
# cross-compiling emulator (Wine). NAME's output also gets any file an ARG names in dist/preview.
set(PREVIEW_DIR ${DIST_DIR}/preview)
function(gauge_preview module name)
    set(out ${PREVIEW_DIR}/${name})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PREVIEW_DIR}
        COMMAND panelsim ${ARGN}
        DEPENDS panelsim ${module}
        COMMENT "Rendering preview ${name}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY GAUGE_PREVIEWS_${module} ${out})
endfunction()

function(gauge_previews_target module)
    get_property(outputs DIRECTORY PROPERTY GAUGE_PREVIEWS_${module})
    add_custom_target(${module}_previews ALL DEPENDS ${outputs})
endfunction()

# gauge_module_tests(MODULE SOURCES...) - the module's own test table: a test program, built with
# the other tests, that loads the built module through the panel.
function(gauge_module_tests module)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_target_properties(${module} PROPERTIES GAUGE_TESTS "${ARGN}")
endfunction()

# gauge_artwork(MODULE SOURCE BITMAP...) - MODULE's bitmaps, drawn at build time into
# build/artwork/<module in lower case>/ by a program built on the drawing kit from SOURCE, which
# takes that folder as its one argument; the module's resource script finds them there. Called
# in the module's folder, after gauge_module.
function(gauge_artwork module source)
    string(TOLOWER ${module} lower)
    set(dir ${CMAKE_BINARY_DIR}/artwork/${lower})
    set(bitmaps ${ARGN})
    list(TRANSFORM bitmaps PREPEND ${dir}/)
    add_executable(${lower}_artwork ${source})
    art_tool(${lower}_artwork)
    target_include_directories(${lower}_artwork PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/framework)
    add_custom_command(OUTPUT ${bitmaps}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${lower}_artwork ${dir}
        DEPENDS ${lower}_artwork
        COMMENT "Drawing the ${module} bitmaps"
        VERBATIM)
    add_custom_target(${lower}_bitmaps ALL DEPENDS ${bitmaps})
    target_include_directories(${module} PRIVATE ${dir})
    get_target_property(sources ${module} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.rc$")
    set_source_files_properties(${sources} PROPERTIES OBJECT_DEPENDS "${bitmaps}")
    add_dependencies(${module} ${lower}_bitmaps)
endfunction()
