# Writes the page's service worker (sw.js from sw.js.in) once the page's
# files are built: the list of files it keeps, and a version made of the
# release's number and the digest of those files, so that any change to them
# makes a new worker and a new cache.
#   cmake -DPAGE_DIR=DIR -DSOURCE=sw.js.in -DRELEASE=VERSION "-DFILES=a;b" -P service_worker.cmake
set(digests "")
set(listed "")
foreach(file IN LISTS FILES)
  file(SHA256 ${PAGE_DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  list(APPEND listed "'${file}'")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 digest)
set(THALASSOR_PAGE_VERSION "${RELEASE}-${digest}")
# The page itself is also kept as './', its address without a file name.
list(JOIN listed ", " listed)
set(THALASSOR_PAGE_FILES "['./', ${listed}]")
configure_file(${SOURCE} ${PAGE_DIR}/sw.js @ONLY)
