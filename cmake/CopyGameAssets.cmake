# cmake -DSOURCE=<asset folder> -DDESTINATION=<folder> -P CopyGameAssets.cmake
# Replaces DESTINATION with a copy of the game's asset tree without what a run writes into it:
# the converted-data cache, the temporary folder, the settings and the debug variables.
if(NOT IS_DIRECTORY "${SOURCE}" OR NOT DESTINATION)
  message(FATAL_ERROR "CopyGameAssets: SOURCE must be a folder and DESTINATION must be set")
endif()
file(REMOVE_RECURSE "${DESTINATION}")
file(MAKE_DIRECTORY "${DESTINATION}")
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*")
list(REMOVE_ITEM entries library temp settings.yaml dbgvars.yaml)
foreach(entry ${entries})
  file(COPY "${SOURCE}/${entry}" DESTINATION "${DESTINATION}")
endforeach()
