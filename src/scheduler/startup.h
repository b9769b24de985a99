#pragma once

namespace velmora {

// Placeholder start-up until the host window lands: loads the task table,
// reports errors in the error box and returns the exit code.
int runVelmora(int argc, char** argv);

}  // namespace velmora
