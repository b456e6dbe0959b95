// Linked against libkivo.so with a call of every generated command
// (CallEveryCommand.cpp): the link fails when the shared library does not
// export one. Never run.
int main() {
    return 0;
}
