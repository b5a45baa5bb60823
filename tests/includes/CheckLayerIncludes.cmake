# Fails when a file in a layer above platform/ includes a POSIX, SDL or
# OpenGL header (only platform/ talks to the operating system), or when a
# layer's header includes a codec or image library's header (those stay in
# the .cpp files that call them), or when two files of the layers include
# each other (a file and its header count as one: a.cpp including b.h while
# b.h includes a.h is a cycle).
# cmake -DROOT=<source root> [-DKNOWN_NONE=ON] -P CheckLayerIncludes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(layers core graphics sound anim gui quest game)
# Headers of POSIX and the system libraries it brings (not the C standard
# headers, which <c...> replaces), SDL and OpenGL/EGL.
set(system_header_regex
  "^(unistd|fcntl|dirent|fnmatch|glob|pthread|sched|semaphore|signal|execinfo|dlfcn|strings|poll|termios|pwd|grp|spawn|syslog|netdb|libgen|link|ucontext|mqueue|aio|wordexp|utime|iconv|langinfo|nl_types)\\.h$|^(sys|netinet|arpa|bits)/|^SDL[^/]*\\.h$|^SDL2/|^(GL|GLES|GLES2|GLES3|EGL|KHR)/")

# Exceptions, as "<file>: <header>" (none: every such include is in platform/).
set(known)
# Codec and image libraries a header must not bring to its includers.
set(library_header_regex "^(AL|ogg|vorbis|theora|vpx|webm|lzo|libpng|freetype2?)/|^(png|jpeglib|jerror|zlib|ft2build)\\.h$")
# Headers made for the one decoder (and its tests) that uses the library.
set(library_known
  "anim/video/TheoraStream.h: ogg/ogg.h"
  "anim/video/TheoraStream.h: theora/theora.h")
# Cycles still to be split, as "<a> <-> <b>" (paths without the ending, a < b).
set(mutual_known)
if(KNOWN_NONE)
  set(known)
  set(library_known)
  set(mutual_known)
endif()

set(found)
set(edges)
set(failed FALSE)
foreach(layer ${layers})
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        set(header ${CMAKE_MATCH_1})
        if(line MATCHES "\"" AND EXISTS ${ROOT}/${header})
          string(REGEX REPLACE "\\.[^./]+$" "" from "${f}")
          string(REGEX REPLACE "\\.[^./]+$" "" to "${header}")
          if(NOT from STREQUAL to AND NOT DEFINED "edge:${from}>${to}")
            set("edge:${from}>${to}" TRUE)
            list(APPEND edges "${from}>${to}")
          endif()
        endif()
        if(header MATCHES "${system_header_regex}")
          list(APPEND found "${f}: ${header}")
        endif()
        if(f MATCHES "\\.(h|hpp)$" AND header MATCHES "${library_header_regex}"
           AND NOT "${f}: ${header}" IN_LIST library_known)
          message(SEND_ERROR "library header in a layer's header: ${f}: ${header}")
          set(failed TRUE)
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# Refuses what was found and not listed, and what is listed but no longer found.
function(refuse_unlisted found listed what stale)
  foreach(entry ${found})
    if(NOT entry IN_LIST listed)
      message(SEND_ERROR "${what}: ${entry}")
      set(failed TRUE PARENT_SCOPE)
    endif()
  endforeach()
  foreach(entry ${listed})
    if(NOT entry IN_LIST found)
      message(SEND_ERROR "${stale} (drop it from the list): ${entry}")
      set(failed TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

refuse_unlisted("${found}" "${known}" "system header outside platform/" "listed as known but no longer included")
set(mutual)
foreach(edge ${edges})
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(from STRLESS to AND DEFINED "edge:${to}>${from}")
    list(APPEND mutual "${from} <-> ${to}")
  endif()
endforeach()
refuse_unlisted("${mutual}" "${mutual_known}" "files that include each other" "listed as a cycle but no longer one")
if(failed)
  message(FATAL_ERROR "layer include check failed")
endif()
