/*
 * Runs the application, built from the command line, and returns its result.
 */
#include "ui/CVantrelApp.h"

int main(int argc, char** argv) {
    vantrel::CVantrelApp app(argc, argv);
    return app.Run();
}
