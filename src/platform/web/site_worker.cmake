# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the site's service worker (cmake -P): page/fenk_sw.js.in with the list of the
# site's files and the site's version, a hash of those files' names and contents, so
# that every build that changes a file is a new worker with a new cache.
#   -DSITE=folder -DFILES=a,b,... -DTEMPLATE=fenk_sw.js.in -DOUTPUT=fenk_sw.js
string(REPLACE "," ";" files "${FILES}")
set(sums "")
set(quoted "")
foreach(file IN LISTS files)
  file(SHA256 "${SITE}/${file}" sum)
  string(APPEND sums "${file} ${sum}\n")
  if(quoted)
    string(APPEND quoted ", ")
  endif()
  string(APPEND quoted "'${file}'")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING "${version}" 0 16 FENK_SITE_VERSION)
set(FENK_SITE_FILES "${quoted}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
