#pragma once

// The programs take no options of Qt's own (-reverse, -style, -platform and
// the like): an argument that begins with "-" is a document name as any
// other. The application object is therefore given the program's name alone,
// and the program reads its real arguments from main()'s argv.
class QtArguments
{
public:
    explicit QtArguments(char *programName) : m_argv{programName, nullptr} { }

    // For QApplication's constructor, which keeps a reference to both: the
    // object must outlive the application object.
    int &argc() { return m_argc; }
    char **argv() { return m_argv; }

private:
    int m_argc = 1;
    char *m_argv[2];
};
