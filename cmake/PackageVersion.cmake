# The version a build carries, worked out from the checkout SOURCE_DIR:
#   vmq_package_version(VERSION <project version> SOURCE_DIR <dir>)
# sets, in the caller's scope:
#   vmq_package_version  <VERSION>+<commits since VERSION was set>.g<revision>,
#                        so each commit landed on the main line sorts after
#                        the one before it (dpkg --compare-versions); a tag
#                        v<VERSION> counts from the tag instead. Built from
#                        no checkout (an unpacked source tarball): the
#                        cache value VMQ_PACKAGE_VERSION when given, else
#                        <VERSION>~nogit, which sorts before every counted
#                        build of VERSION.
#   vmq_git_revision     the commit's first 12 hex digits; "" outside a
#                        checkout
#   vmq_git_dirty        TRUE when tracked files differ from the commit
#   vmq_version_origin   "git", "given" or "none"
function(vmq_package_version)
  cmake_parse_arguments(arg "" "VERSION;SOURCE_DIR;GIVEN" "" ${ARGN})
  set(revision "")
  set(dirty FALSE)
  set(count "")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${arg_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A source tarball unpacked inside some other checkout is no checkout.
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${arg_SOURCE_DIR}" source)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${arg_SOURCE_DIR} rev-parse --short=12 HEAD
                      OUTPUT_VARIABLE revision RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(failed)
        set(revision "")
      endif()
    endif()
  endif()
  if(NOT revision STREQUAL "")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${arg_SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      set(dirty TRUE)
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${arg_SOURCE_DIR} describe --tags --long --match "v${arg_VERSION}"
                    OUTPUT_VARIABLE described RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND described MATCHES "-([0-9]+)-g[0-9a-f]+$")
      set(count ${CMAKE_MATCH_1})
    else()
      # No tag: counted from the last commit that changed the project's
      # version line, which every later commit of the main line descends
      # from.
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${arg_SOURCE_DIR} log -1 --format=%H
                              "-Gproject\\(VMQ35000 VERSION" -- CMakeLists.txt
                      OUTPUT_VARIABLE since OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(since STREQUAL "")
        set(range HEAD)
      else()
        set(range ${since}..HEAD)
      endif()
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${arg_SOURCE_DIR} rev-list --count ${range}
                      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(NOT revision STREQUAL "" AND count MATCHES "^[0-9]+$")
    set(version "${arg_VERSION}+${count}.g${revision}")
    set(origin git)
  elseif(NOT "${arg_GIVEN}" STREQUAL "")
    set(version "${arg_GIVEN}")
    set(origin given)
  else()
    set(version "${arg_VERSION}~nogit")
    set(origin none)
  endif()
  set(vmq_package_version "${version}" PARENT_SCOPE)
  set(vmq_git_revision "${revision}" PARENT_SCOPE)
  set(vmq_git_dirty ${dirty} PARENT_SCOPE)
  set(vmq_version_origin ${origin} PARENT_SCOPE)
endfunction()
