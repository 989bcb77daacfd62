# The accounts' OAuth client ids and the Google client secret, each held only in its scrambled
# form with its own 64-bit key (a decimal or 0x number). The repository holds no real value.
set(VYN_AUTH_URL "" CACHE STRING "Base URL of the authorisation service for account sign-in (https://host); empty: none")
set(VYN_TWITCH_CLIENTID "" CACHE STRING "Scrambled Twitch client id")
set(VYN_TWITCH_HASH "0" CACHE STRING "Key of the scrambled Twitch client id")
set(VYN_RESTREAM_CLIENTID "" CACHE STRING "Scrambled Restream client id")
set(VYN_RESTREAM_HASH "0" CACHE STRING "Key of the scrambled Restream client id")
set(VYN_YOUTUBE_CLIENTID "" CACHE STRING "Scrambled Google client id")
set(VYN_YOUTUBE_CLIENTID_HASH "0" CACHE STRING "Key of the scrambled Google client id")
set(VYN_YOUTUBE_SECRET "" CACHE STRING "Scrambled Google client secret")
set(VYN_YOUTUBE_SECRET_HASH "0" CACHE STRING "Key of the scrambled Google client secret")

# Written as C string literals, so that any byte of a scrambled text survives.
function(vyn_c_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
foreach(name TWITCH_CLIENTID RESTREAM_CLIENTID YOUTUBE_CLIENTID YOUTUBE_SECRET AUTH_URL)
  vyn_c_literal(VYN_${name}_LITERAL "${VYN_${name}}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/client-credentials.h.in
  ${CMAKE_BINARY_DIR}/generated/client-credentials.h @ONLY)
