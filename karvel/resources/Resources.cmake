# The resources every Karvel module carries: the editor's pictures at double resolution and its
# font. Use with karvel_embed_resources() (cmake/EmbedResources.cmake), in the directory that
# creates the module:
#
#   include(${KARVEL_ROOT}/karvel/resources/Resources.cmake)
#   karvel_embed_resources(TARGET <module> RC ${KARVEL_RESOURCES_RC} RESOURCES ${KARVEL_RESOURCES})
#
# Windows modules compile Karvel.rc (which also holds the version block); the list names the
# files it refers to and the names it must declare. Elsewhere the listed files are embedded
# under the same types and names, stored upper-cased in double quotes like the Windows names.

set(KARVEL_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KARVEL_RESOURCES_RC ${KARVEL_RESOURCES_DIR}/Karvel.rc)
set(KARVEL_RESOURCES
  PNG [["BG@2X.PNG"]] ${KARVEL_RESOURCES_DIR}/BG@2X.PNG
  PNG [["KNOB@2X.PNG"]] ${KARVEL_RESOURCES_DIR}/KNOB@2X.PNG
  PNG [["BUTTON@2X.PNG"]] ${KARVEL_RESOURCES_DIR}/BUTTON@2X.PNG
  TTF [["ROBOTO-REGULAR.TTF"]] ${KARVEL_RESOURCES_DIR}/Roboto-Regular.ttf
)
