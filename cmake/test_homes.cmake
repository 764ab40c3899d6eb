# cmake -DROOT=dir -DNAMES=a,b,... -P test_homes.cmake
# Makes ROOT/<name>/home, with its XDG folders, empty for each test named.
string(REPLACE "," ";" names "${NAMES}")
foreach(name ${names})
  file(REMOVE_RECURSE ${ROOT}/${name})
  file(MAKE_DIRECTORY ${ROOT}/${name}/home/.config ${ROOT}/${name}/home/.local/share
                      ${ROOT}/${name}/home/.local/state ${ROOT}/${name}/home/.cache)
endforeach()
