#pragma once
// The temporary folder as the plug-ins and their child find it: the first of TMPDIR, TEMPDIR,
// TMP and TEMP. The plug-in, the block filter and the child each read it for themselves, the
// child in a process whose working directory need not stay this one, and a block file's path
// crosses between them; so a relative value, which names another folder for each working
// directory, is made absolute against this process's working directory once, before any
// plug-in is loaded. Absolute, empty and unset values stay as they are.
//
// Changes this process's environment: call it while no other thread reads the environment.

namespace Vemra::Host {

// Throws std::runtime_error naming the variable when the working directory cannot be had.
void makeTemporaryFoldersAbsolute();

} // namespace Vemra::Host
