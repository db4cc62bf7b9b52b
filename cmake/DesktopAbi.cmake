# Writes the token the programs and the window's backend (rideout-desktop.so) both compile in: a
# digest of every engine header, whose layouts and virtual functions the two share, and of the
# compiler and options they were built with. A module from another build of the game carries
# another token, and DesktopLibrary refuses it instead of running it against the wrong layouts.
# The file is only rewritten when the token changes, so what includes it is rebuilt only then.
#
#   cmake -DSOURCE_DIR=src/platform -DOUTPUT=DesktopAbi.hpp -DBUILD="compiler and options" -P DesktopAbi.cmake
file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.hpp)
list(SORT headers)
set(all "${BUILD}\n")
foreach(header ${headers})
  file(SHA256 ${SOURCE_DIR}/${header} sum)
  string(APPEND all "${header} ${sum}\n")
endforeach()
string(SHA256 token "${all}")
string(SUBSTRING ${token} 0 32 token)
set(text "#pragma once
// Written by cmake/DesktopAbi.cmake at build time from the engine's headers; not to be edited.
namespace rideout {
/// The engine build the window's backend was made for (DesktopLibrary compares the two).
constexpr char kDesktopAbi[] = \"${token}\";
}  // namespace rideout
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
