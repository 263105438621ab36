# The log service settings go into the logging configuration text as they
# are, so each must be of its kind: the host a host name or an IP address,
# the token letters, digits, '-' and '_'. The launcher holds its environment
# overrides to the same rule. Included after the cache variables are set;
# also runs as a script: cmake -DPALVORIN_LOG_SERVER=... -DPALVORIN_LOG_TOKEN=... -P <this file>
function(palvorin_check_setting variable pattern kind)
  # The value is not shown: the token is a secret.
  if(NOT "${${variable}}" MATCHES "${pattern}")
    message(FATAL_ERROR "${variable} must be ${kind}")
  endif()
endfunction()

palvorin_check_setting(PALVORIN_LOG_SERVER "^[A-Za-z0-9.:-]+$"
  "a host name or an IP address: letters, digits, '.', '-' and ':'")
palvorin_check_setting(PALVORIN_LOG_TOKEN "^[A-Za-z0-9_-]+$"
  "letters, digits, '-' and '_'")
