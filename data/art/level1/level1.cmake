# The first level's pictures. Every room source (rooms/*.svg.in) and every
# sprite of sprites.txt becomes an SVG in the build with the shared props of
# level1.svgdefs in its <defs>; they are rendered with the other pictures.
set(KW_LEVEL1_DIR ${CMAKE_CURRENT_SOURCE_DIR}/art/level1)
set(KW_LEVEL1_OUT ${CMAKE_CURRENT_BINARY_DIR}/level1_svg)
file(READ ${KW_LEVEL1_DIR}/level1.svgdefs LEVEL1_DEFS)
if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -P level1.cmake from a folder holding art/: the SVGs alone.
  file(GLOB KW_LEVEL1_ROOMS ${KW_LEVEL1_DIR}/rooms/*.svg.in)
else()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KW_LEVEL1_DIR}/level1.svgdefs ${KW_LEVEL1_DIR}/sprites.txt)
  file(GLOB KW_LEVEL1_ROOMS CONFIGURE_DEPENDS ${KW_LEVEL1_DIR}/rooms/*.svg.in)
endif()
foreach(source ${KW_LEVEL1_ROOMS})
  get_filename_component(file ${source} NAME)
  string(REGEX REPLACE "\\.svg\\.in$" "" name ${file})
  configure_file(${source} ${KW_LEVEL1_OUT}/${name}.svg @ONLY)
  list(APPEND KW_ART_SOURCES ${KW_LEVEL1_OUT}/${name}.svg)
endforeach()
# sprites.txt: name, picture width and height, prop id, the prop's width and
# height, its angle in degrees, and "inv" when it has an inventory picture
# "<name>__inv" (the same drawing centred on a 90 x 90 square, brighter).
set(KW_SVG_HEAD "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"")
file(STRINGS ${KW_LEVEL1_DIR}/sprites.txt KW_LEVEL1_SPRITES REGEX "^[A-Za-z]")
foreach(line ${KW_LEVEL1_SPRITES})
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(count LESS 7)
    message(FATAL_ERROR "sprites.txt: a line needs 7 or 8 fields: ${line}")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 width)
  list(GET fields 2 height)
  list(GET fields 3 prop)
  list(GET fields 4 propWidth)
  list(GET fields 5 propHeight)
  list(GET fields 6 angle)
  # Centred on the picture and turned by the angle.
  set(place "scale(0.5) translate(${width} ${height}) rotate(${angle}) translate(-${propWidth} -${propHeight}) scale(2)")
  file(WRITE ${KW_LEVEL1_OUT}/new.svg
       "${KW_SVG_HEAD} width=\"${width}\" height=\"${height}\">\n<defs>${LEVEL1_DEFS}</defs>\n"
       "<g filter=\"url(#soften)\"><use xlink:href=\"#${prop}\" transform=\"${place}\"/></g>\n</svg>\n")
  file(COPY_FILE ${KW_LEVEL1_OUT}/new.svg ${KW_LEVEL1_OUT}/${name}.svg ONLY_IF_DIFFERENT)
  list(APPEND KW_ART_SOURCES ${KW_LEVEL1_OUT}/${name}.svg)
  if(count GREATER 7)
    file(WRITE ${KW_LEVEL1_OUT}/new.svg
         "${KW_SVG_HEAD} width=\"90\" height=\"90\">\n<defs>${LEVEL1_DEFS}</defs>\n"
         "<svg x=\"6\" y=\"6\" width=\"78\" height=\"78\" viewBox=\"0 0 ${width} ${height}\">"
         "<g filter=\"url(#brighter)\"><use xlink:href=\"#${prop}\" transform=\"${place}\"/></g></svg>\n</svg>\n")
    file(COPY_FILE ${KW_LEVEL1_OUT}/new.svg ${KW_LEVEL1_OUT}/${name}__inv.svg ONLY_IF_DIFFERENT)
    list(APPEND KW_ART_SOURCES ${KW_LEVEL1_OUT}/${name}__inv.svg)
  endif()
endforeach()
file(REMOVE ${KW_LEVEL1_OUT}/new.svg)
