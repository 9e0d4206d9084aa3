# cmake -DSCDOC=... -DGZIP=... -DEPOCH=SECONDS -DSOURCE=page.1.scd -DPAGE=page.1
#       -P make_page.cmake
# Writes PAGE from the scdoc SOURCE, and PAGE.gz, compressed without a name
# or time stamp so that the same page gives the same bytes.
# The footer's date: the release's day, not the build's.
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${PAGE})
  message(FATAL_ERROR "scdoc could not read ${SOURCE}")
endif()
execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${PAGE}.gz)
  message(FATAL_ERROR "gzip could not compress ${PAGE}")
endif()
