// pe_host.exe: the host for the PE driver; everything is in its coredll.dll (host_entry.cpp),
// which the driver imports as CE's core library.
extern "C" __declspec(dllimport) int PeHostMain(int argc, char** argv);

int main(int argc, char** argv) {
  return PeHostMain(argc, argv);
}
