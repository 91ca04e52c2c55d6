# Each library takes the .cpp files of its folders; a back-end folder
# (platform/linux, platform/windows) contributes the files whose names start
# with the library's prefix, so a new unit needs no edit of the build files.
function(zornik_library name)
    set(files)
    foreach(pattern IN LISTS ARGN)
        file(GLOB matched CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${pattern}")
        list(APPEND files ${matched})
    endforeach()
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
