# cmake -DDIR=FOLDER -DKEEP=A.png|B.png... -P prune_previews.cmake - removes every PNG in FOLDER
# that KEEP does not name: the pictures of a module taken out of the tree, which the release zip
# would otherwise pack with the others.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" keep "${KEEP}")
file(GLOB pngs RELATIVE ${DIR} ${DIR}/*.png)
foreach(png ${pngs})
    if(NOT png IN_LIST keep)
        message(STATUS "Removing preview ${png}: no module of the build draws it")
        file(REMOVE ${DIR}/${png})
    endif()
endforeach()
