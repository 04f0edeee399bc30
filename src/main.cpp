/*
 * Passes the arguments to runTessella and returns its exit code.
 */
#include "app/commandline.h"

int main(int argc, char** argv)
{
    return runTessella(argc, argv);
}
