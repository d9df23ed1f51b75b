# Writes the manual pages of orvelle-batch (one for the program, one per
# command: orvelle-batch-COMMAND.1) and, when given, of orvelle, from their
# --help texts, so that a page says what the program says.
# cmake -DBATCH=PATH [-DAPP=PATH] -DVERSION=X -DOUTPUT_DIR=DIR -P HelpToMan.cmake

# The help text of `program` with `arguments`.
function(help_of out program)
  execute_process(COMMAND ${program} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} ${ARGN} ended with ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `text` as roff: backslashes and hyphens escaped, a line starting with a
# dot or an apostrophe kept as text.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes NAME.1: its one-line summary, the usage lines of `help` as the
# synopsis and the rest as the description, kept as the program lays it
# out; then the pages to see also.
function(write_page name summary help see_also)
  string(REGEX MATCHALL "(^|\n)(Usage|  or): [^\n]*" usage_lines "${help}")
  set(synopsis "")
  foreach(line ${usage_lines})
    string(REGEX REPLACE "^\n?(Usage|  or): " "" line "${line}")
    roff_text(line "${line}")
    string(APPEND synopsis "${line}\n.br\n")
  endforeach()
  string(REGEX REPLACE "^(Usage|  or): [^\n]*\n" "" body "${help}")
  string(REGEX REPLACE "^  or: [^\n]*\n" "" body "${body}")
  roff_text(body "${body}")
  roff_text(summary "${summary}")
  string(TOUPPER "${name}" title)
  set(page ".TH ${title} 1 \"\" \"Orvelle ${VERSION}\" \"User Commands\"\n")
  string(APPEND page ".SH NAME\n${name} \\- ${summary}\n")
  string(APPEND page ".SH SYNOPSIS\n${synopsis}")
  string(APPEND page ".SH DESCRIPTION\n.nf\n${body}.fi\n")
  if(see_also)
    string(APPEND page ".SH SEE ALSO\n${see_also}\n")
  endif()
  file(WRITE ${OUTPUT_DIR}/${name}.1 "${page}")
endfunction()

file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})

help_of(batch_help ${BATCH} --help)
# The commands as the program lists them: "  NAME   SUMMARY" under "Commands:".
string(REGEX MATCH "Commands:\n(  [a-z][^\n]*\n)+" listing "${batch_help}")
string(REGEX MATCHALL "  [a-z][a-z-]* +[^\n]*" entries "${listing}")
set(commands "")
set(batch_see_also "")
foreach(entry ${entries})
  string(REGEX REPLACE "^  ([a-z][a-z-]*) +(.*)$" "\\1" command "${entry}")
  string(REGEX REPLACE "^  ([a-z][a-z-]*) +(.*)$" "\\2" summary "${entry}")
  list(APPEND commands ${command})
  help_of(command_help ${BATCH} ${command} --help)
  write_page(orvelle-batch-${command} "${summary}" "${command_help}" ".BR orvelle\\-batch (1)")
  string(APPEND batch_see_also ".BR orvelle\\-batch\\-${command} (1),\n")
endforeach()
if(NOT commands)
  message(FATAL_ERROR "${BATCH} --help lists no commands")
endif()
if(APP)
  string(APPEND batch_see_also ".BR orvelle (1)")
else()
  string(REGEX REPLACE ",\n$" "" batch_see_also "${batch_see_also}")
endif()
write_page(orvelle-batch "the command-line companion of Orvelle for screening pipelines" "${batch_help}"
           "${batch_see_also}")
if(APP)
  help_of(app_help ${APP} --help)
  write_page(orvelle "detect and remove systematic error in high-throughput screening assays" "${app_help}"
             ".BR orvelle\\-batch (1)")
endif()
