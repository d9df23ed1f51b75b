# The compiler's check of the formats written in the code (Format in
# core/TextFormat.h): each case is the arguments of one call, and either
# "pass" or the name of the check the compiler must stop on. Run as
# `cmake -DCOMPILER=.. -DSOURCE=<src folder> -DWORK=.. -P FormatCheckTest.cmake`.
cmake_policy(VERSION 3.22)

set(cases
  # Every conversion the program prints, with the arguments it takes.
  "\"%2d %s %lf %0.3f %.12lf %.*g %% %4s\", 1, \"a\", 0.5, 1.5f, 2.0, 6, 3.0, std::string(\"b\")|pass"
  "\"%d %d\", 7L, true|pass"
  "kLiteral, 1|pass"
  "\"%x\", 1|FormatHasAnUnknownConversion"
  "\"%u\", 1u|FormatHasAnUnknownConversion"
  "\"%e\", 1.0|FormatHasAnUnknownConversion"
  "\"%-4d\", 1|FormatHasAnUnknownConversion"
  "\"%d\", \"text\"|FormatDNeedsAnInteger"
  "\"%d\", 2.5|FormatDNeedsAnInteger"
  "\"%f\", 3|FormatFAndGNeedAFloatingPointNumber"
  "\"%.3g\", std::string_view(\"x\")|FormatFAndGNeedAFloatingPointNumber"
  "\"%s\", 4|FormatSNeedsAText"
  "\"%.*g\", 6.0, 1.0|FormatPrecisionStarNeedsAnInteger"
  "\"%d and %d\", 1|FormatHasTooFewArguments"
  "\"plate\", 1|FormatHasTooManyArguments"
  "\"50%\"|FormatEndsInsideAConversion"
  "\"%.2l\", 1.0|FormatEndsInsideAConversion"
  # A format that is not known until the program runs goes through FormatRuntime.
  "runtimeText, 1|not a constant expression"
)

set(failures 0)
set(index 0)
foreach(entry IN LISTS cases)
  string(FIND "${entry}" "|" bar REVERSE)
  string(SUBSTRING "${entry}" 0 ${bar} call)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${entry}" ${after} -1 expected)
  math(EXPR index "${index} + 1")
  set(file "${WORK}/format_case_${index}.cpp")
  file(WRITE "${file}" "#include \"core/TextFormat.h\"\n"
                       "#include <string>\n"
                       "constexpr const char* kLiteral = \"%d\";\n"
                       "std::string Case(const char* runtimeText)\n"
                       "{\n"
                       "    (void)runtimeText;\n"
                       "    using namespace orvelle;\n"
                       "    return Format(${call});\n"
                       "}\n")
  execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only -I "${SOURCE}" "${file}"
                  RESULT_VARIABLE status ERROR_VARIABLE messages OUTPUT_QUIET)
  if(expected STREQUAL "pass")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "Format(${call}) should build and does not:\n${messages}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(status EQUAL 0)
    message(SEND_ERROR "Format(${call}) builds; it should stop on ${expected}")
    math(EXPR failures "${failures} + 1")
  else()
    string(FIND "${messages}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "Format(${call}) stops the build, but not on ${expected}:\n${messages}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

list(LENGTH cases total)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${total} format cases went wrong")
endif()
message(STATUS "all ${total} format cases as expected")
