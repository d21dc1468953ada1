// A stand-in for the Windows Help program, winhlp32.exe: it does nothing, and carries the one
// resource the link label loads from the real one, cursor 106 (its hand cursor).
int main() {
    return 0;
}
