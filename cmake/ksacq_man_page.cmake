# Writes ksacq's manual page from its own --help and each step's --help, so that the page says
# what the option tables say and nothing else:
#   cmake -DKSACQ=<ksacq> -DOUTPUT=<ksacq.1> -DVERSION=<version> -P ksacq_man_page.cmake
# The help's layout: a description, "Usage: ...", sections headed "Title:", entries of two spaces,
# the option or step, and its text after a run of spaces (or on the next, deeper line), then a
# footer of further lines (the overview of the steps, examples, the exit status).
cmake_minimum_required(VERSION 3.25)

function(ks_roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  # A line that starts with a dot or an apostrophe would be a request.
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help of ksacq with ARGS, as lines (a ; in the text kept as a placeholder).
function(ks_help_lines out)
  execute_process(COMMAND "${KSACQ}" ${ARGN} --help OUTPUT_VARIABLE help RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${KSACQ} ${ARGN} --help failed (${status}): ${errors}")
  endif()
  string(REPLACE ";" "<semicolon>" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The roff of one help text: its usage as SYNOPSIS-like lines, sections as subsections of LEVEL
# (SH or SS), entries as tagged paragraphs; STEPS_OUT receives the entries of a "Steps:"
# section. ks_help_roff(LINES LEVEL ROFF_OUT STEPS_OUT).
function(ks_help_roff lines level roff_out steps_out)
  set(roff "")
  set(steps "")
  set(section "")
  set(description "")
  set(in_footer OFF)
  foreach(line IN LISTS lines)
    string(REPLACE "<semicolon>" ";" line "${line}")
    if(in_footer)
      ks_roff_escape("${line}" text)
      string(APPEND roff "${text}\n")
    elseif(line MATCHES "^Usage: (.*)$")
      ks_roff_escape("${CMAKE_MATCH_1}" usage)
      ks_roff_escape("${description}" text)
      string(APPEND roff ".PP\n${text}\n.PP\n.B ${usage}\n")
      set(description "")
    elseif(line MATCHES "^([A-Z][^ ].*):$")
      # The examples close the entries; the rest is the footer, as printed.
      if(CMAKE_MATCH_1 STREQUAL "Examples")
        set(in_footer ON)
        string(APPEND roff ".PP\n.nf\n${line}\n")
        continue()
      endif()
      set(section "${CMAKE_MATCH_1}")
      ks_roff_escape("${section}" text)
      string(REPLACE "\"" "\\(dq" text "${text}")
      string(APPEND roff ".${level} \"${text}\"\n")
    elseif(line MATCHES "^[^ ]" AND NOT section STREQUAL "")
      # A line of its own after the sections: the footer starts.
      set(in_footer ON)
      ks_roff_escape("${line}" text)
      string(APPEND roff ".PP\n.nf\n${text}\n")
    elseif(line MATCHES "^  [^ ]" AND line MATCHES "^............................. [^ ]")
      # The help's name column: 30 characters, the text after it (a longer name has its text
      # on the next line).
      string(SUBSTRING "${line}" 2 28 entry)
      string(STRIP "${entry}" entry)
      string(SUBSTRING "${line}" 30 -1 text)
      string(STRIP "${text}" text)
      ks_roff_escape("${entry}" name)
      ks_roff_escape("${text}" text)
      string(APPEND roff ".TP\n.B ${name}\n${text}\n")
      if(section STREQUAL "Steps")
        list(APPEND steps "${entry}")
      endif()
    elseif(line MATCHES "^  ([^ ].*)$")
      ks_roff_escape("${CMAKE_MATCH_1}" name)
      string(APPEND roff ".TP\n.B ${name}\n")
    elseif(line MATCHES "^      +([^ ].*)$")
      ks_roff_escape("${CMAKE_MATCH_1}" text)
      string(APPEND roff "${text}\n")
    elseif(NOT line STREQUAL "" AND section STREQUAL "")
      string(APPEND description "${line} ")
    endif()
  endforeach()
  if(in_footer)
    string(APPEND roff ".fi\n")
  endif()
  set(${roff_out} "${roff}" PARENT_SCOPE)
  set(${steps_out} "${steps}" PARENT_SCOPE)
endfunction()

ks_help_lines(lines)
ks_help_roff("${lines}" SS main_roff steps)
if(NOT steps)
  message(FATAL_ERROR "${KSACQ} --help lists no steps: its layout changed")
endif()

string(TIMESTAMP date "%Y-%m-%d" UTC)
set(page ".TH KSACQ 1 \"${date}\" \"ksacq ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nksacq \\- drive an acquisition interface from the command line\n")
string(APPEND page ".SH DESCRIPTION\n${main_roff}")
string(APPEND page ".SH STEPS\n")
foreach(step IN LISTS steps)
  ks_help_lines(step_lines ${step})
  ks_help_roff("${step_lines}" SS step_roff ignored)
  string(APPEND page ".SS ${step}\n${step_roff}")
endforeach()
string(APPEND page ".SH SEE ALSO\ncli.md, check.md and trace.md in the package's documents "
  "(doc/hAcqKestrolane\\-tools).\n")
file(WRITE "${OUTPUT}" "${page}")
