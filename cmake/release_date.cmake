# From TAVIRCONV_RELEASE_DATE (YYYY-MM-DD), the same day as the seconds since
# 1970 at midnight UTC (TAVIRCONV_RELEASE_EPOCH, for tools that honour
# SOURCE_DATE_EPOCH) and as an RFC 2822 date (TAVIRCONV_RELEASE_RFC2822, for
# the package's change log). Pages and package then carry the release's day,
# not the day they were built.

if(NOT TAVIRCONV_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "TAVIRCONV_RELEASE_DATE must read YYYY-MM-DD, not '${TAVIRCONV_RELEASE_DATE}'")
endif()
# math() reads a leading zero as decimal; the regex above already holds the
# digits to a day of the Gregorian calendar.
set(_year_text ${CMAKE_MATCH_1})
set(_day_text ${CMAKE_MATCH_3})
set(_year ${CMAKE_MATCH_1})
math(EXPR _month "${CMAKE_MATCH_2} + 0")
math(EXPR _day "${CMAKE_MATCH_3} + 0")

# Days since 1970-01-01 of a proleptic Gregorian date, counting years from
# March so that the leap day falls at the end of a year.
if(_month LESS_EQUAL 2)
  math(EXPR _year "${_year} - 1")
endif()
math(EXPR _era "${_year} / 400")
math(EXPR _year_of_era "${_year} - ${_era} * 400")
if(_month GREATER 2)
  math(EXPR _month_from_march "${_month} - 3")
else()
  math(EXPR _month_from_march "${_month} + 9")
endif()
math(EXPR _day_of_year "(153 * ${_month_from_march} + 2) / 5 + ${_day} - 1")
math(EXPR _day_of_era
     "${_year_of_era} * 365 + ${_year_of_era} / 4 - ${_year_of_era} / 100 + ${_day_of_year}")
math(EXPR _days "${_era} * 146097 + ${_day_of_era} - 719468")

math(EXPR TAVIRCONV_RELEASE_EPOCH "${_days} * 86400")

# 1970-01-01 was a Thursday.
math(EXPR _weekday "(${_days} + 4) % 7")
set(_weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET _weekday_names ${_weekday} _weekday_name)
math(EXPR _month_index "${_month} - 1")
set(_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _month_names ${_month_index} _month_name)
set(TAVIRCONV_RELEASE_RFC2822
    "${_weekday_name}, ${_day_text} ${_month_name} ${_year_text} 00:00:00 +0000")
