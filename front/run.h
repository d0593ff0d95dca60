// front/: the program's entry (main.cpp), its command line, the output's
// name and the run, which reads top to bottom: open the files, confine the
// process, load the inputs, write the output.

#ifndef ORVANE_FRONT_RUN_H
#define ORVANE_FRONT_RUN_H

// The whole conversion for one command line: names, loading both inputs,
// writing the MIF. Returns the exit status: 0, or -1 after a failure (option
// answers and usage errors end the process themselves with 0 or 1).
int run_conversion(int count, char** vector);

#endif
