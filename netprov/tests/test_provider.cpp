/*
 * Checks file requests against the provider by way of the store's NETFILE calls, and in a few
 * places by calling serve or starting qlnnet3 directly. The fixture's tests run once in process
 * and once through the companion program, so both bindings have to give the same statuses,
 * positions and bytes. Provider mode and registration belong to the whole process, which is why
 * tests outside the fixture that change them set them again at the end. The last tests start the
 * program by hand and judge it by its exit code and by what arrives on its channel.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "netprov/provider.h"
#include "store/netfile.h"

namespace fs = std::filesystem;
using ql::store::ProviderMode;

namespace {

class Provider : public testing::TestWithParam<ProviderMode> {
 protected:
  // Home and configuration folders point into a fresh folder before the mode is chosen, so path
  // lookups do not depend on the settings of the user running the tests.
  void SetUp() override {
    char tmpl[] = "/tmp/qlnetXXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("HOME", dir_.c_str(), 1);
    ql::store::setProviderMode(GetParam());
  }
  // The provider is reset before its files are removed. The error_code overload keeps a failed
  // removal from throwing out of the teardown.
  void TearDown() override {
    ql::store::resetProvider();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The path starts with '/', so the path layer takes it as a host path. The checks are EXPECT
  // because ASSERT macros need a function returning void.
  NETFILEREQ request(const std::string& name) {
    NETFILEREQ req;
    EXPECT_TRUE(NETFILESETPATH(&req, (dir_ + "/" + name).c_str()));
    BYTE st = 0;
    EXPECT_TRUE(NETFILEUSEPROVIDER(&st, &req));
    EXPECT_EQ(st, 0);
    return req;
  }
  std::string dir_;
};

TEST_P(Provider, CreateWriteReadExistsClose) {
  NETFILEREQ req = request("book.qln");
  EXPECT_FALSE(NETFILEEXISTS(&req));
  ASSERT_TRUE(NETFILECREATE(&req));
  EXPECT_NE(req.handle(), -1);
  EXPECT_TRUE(req.flags() & NETF_READWRITE);
  EXPECT_TRUE(NETFILEEXISTS(&req));

  // 70000 is more than a 16-bit count can hold (65535). The filling wraps every 256 bytes, so the
  // byte at offset n is n mod 256; offset 1000 holds 232.
  std::vector<uint8_t> data(70000);
  std::iota(data.begin(), data.end(), 0);
  // Starts nonzero so that the zero checked below must have been written by the call.
  BYTE st = 0xFF;
  ASSERT_TRUE(NETFILEWRITEHUGE(&st, &req, 0, data.data(), static_cast<DWORD>(data.size())));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(req.curPos(), 70000u) << "the position cache advances by the transfer";

  std::vector<uint8_t> back(data.size());
  ASSERT_TRUE(NETFILEREADHUGE(&st, &req, 0, back.data(), static_cast<DWORD>(back.size())));
  EXPECT_EQ(back, data);

  uint8_t small[4] = {};
  ASSERT_TRUE(NETFILEREAD(&st, &req, 1000, small, 4));
  EXPECT_EQ(small[0], static_cast<uint8_t>(1000 & 0xFF));

  NETFILECLOSE(&req);
  EXPECT_EQ(req.handle(), -1);
  EXPECT_EQ(fs::file_size(dir_ + "/book.qln"), 70000u);

  // A read on a closed record opens the file again first.
  ASSERT_TRUE(NETFILEREAD(&st, &req, 2, small, 2));
  EXPECT_EQ(small[0], 2);
  NETFILECLOSE(&req);
}

TEST_P(Provider, ReadPastTheEndIsShort) {
  NETFILEREQ req = request("short.bin");
  ASSERT_TRUE(NETFILECREATE(&req));
  BYTE st = 0;
  ASSERT_TRUE(NETFILEWRITE(&st, &req, 0, "abcdef", 6));
  char buf[16] = {};
  // Ten bytes are asked for at offset 4 of a 6-byte file: two arrive, the call fails with status
  // 11, and the cached position becomes all ones instead of 6.
  EXPECT_FALSE(NETFILEREAD(&st, &req, 4, buf, 10));
  EXPECT_EQ(st, 11);
  EXPECT_EQ(req.done(), 2u);
  EXPECT_EQ(req.curPos(), 0xFFFFFFFFu);
  EXPECT_EQ(std::string(buf, 2), "ef");
  NETFILECLOSE(&req);
}

TEST_P(Provider, DeleteRemovesTheFile) {
  NETFILEREQ req = request("gone.bin");
  ASSERT_TRUE(NETFILECREATE(&req));
  NETFILECLOSE(&req);
  ASSERT_TRUE(fs::exists(dir_ + "/gone.bin"));
  EXPECT_TRUE(NETFILEDELETE(&req));
  EXPECT_FALSE(fs::exists(dir_ + "/gone.bin"));
  EXPECT_FALSE(NETFILEEXISTS(&req));
}

TEST_P(Provider, WorkFileIsMadeAndExists) {
  NETFILEREQ req;
  BYTE st = 0xFF;
  ASSERT_TRUE(NETFILEMAKETEMP(&st, &req));
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(req.flags() & NETF_WORKFILE);
  EXPECT_TRUE(NETFILEEXISTS(&req));
  EXPECT_TRUE(NETFILEDELETE(&req));
}

TEST_P(Provider, FullDiskGivesErrorTen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a small file system of its own";
  std::string mnt = dir_ + "/small";
  fs::create_directory(mnt);
  // The write below is 256 KiB, four times what this file system holds, so it must run out of
  // space.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small file system";
  {
    NETFILEREQ req = request("small/full.bin");
    ASSERT_TRUE(NETFILECREATE(&req));
    std::vector<uint8_t> data(256 * 1024, 0x5A);
    BYTE st = 0;
    EXPECT_FALSE(NETFILEWRITEHUGE(&st, &req, 0, data.data(), static_cast<DWORD>(data.size())));
    EXPECT_EQ(st, 10);
    EXPECT_EQ(req.error(), 10);
    NETFILECLOSE(&req);
  }
  // Detaches the mount even if something still uses it, before the teardown removes the folder it
  // sits in.
  umount2(mnt.c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Bindings, Provider, testing::Values(ProviderMode::InProcess, ProviderMode::Program),
                         [](const auto& p) {
                           // Becomes the last part of the test's name, as in
                           // Bindings/Provider.DeleteRemovesTheFile/Program.
                           return std::string(p.param == ProviderMode::InProcess ? "InProcess" : "Program");
                         });

TEST(ProviderUnavailable, RequestsFailWithStatus120) {
  ql::store::setProviderMode(ProviderMode::None);
  NETFILEREQ req;
  ASSERT_TRUE(NETFILESETPATH(&req, "/tmp/nothing-here.qln"));
  BYTE st = 0;
  EXPECT_FALSE(NETFILEUSEPROVIDER(&st, &req));
  EXPECT_EQ(st, 120);
  // Cleared so that the 120 left by the previous call cannot satisfy the next check.
  st = 0;
  EXPECT_FALSE(NETPROVIDERREADY(&st));
  EXPECT_EQ(st, 120);
  EXPECT_FALSE(NETFILEEXISTS(&req)) << "without a provider a file counts as absent";
  EXPECT_EQ(req.handle(), -1);
  ql::store::setProviderMode(ProviderMode::InProcess);
}

TEST(ProviderRegistration, TheProviderServesTheStoreInProcessAndWithoutItRequestsFail) {
  ql::store::setProviderMode(ProviderMode::InProcess);
  // Registering an empty provider hands back the previous one, which is compared here and
  // registered again at the end.
  ql::store::InProcessProvider mine = ql::store::setInProcessProvider({});
  EXPECT_EQ(mine.serve, &ql::netprov::serve);
  EXPECT_EQ(mine.freeSpace, &ql::netprov::freeSpace);
  // With nothing registered, a request fails as an unavailable provider's does.
  NETFILEREQ req;
  ASSERT_TRUE(NETFILESETPATH(&req, "/tmp/nothing-here.qln"));
  BYTE st = 0;
  // Choosing the provider still succeeds with nothing registered; the failure shows only when a
  // request is made.
  ASSERT_TRUE(NETFILEUSEPROVIDER(&st, &req));
  EXPECT_FALSE(NETFILECREATE(&req));
  EXPECT_EQ(req.handle(), -1);
  EXPECT_FALSE(NETFILEEXISTS(&req));
  EXPECT_EQ(DOSGETFREESPACE('C'), 0u);
  ql::store::setInProcessProvider(mine);
  ql::store::resetProvider();
}

TEST(ProviderProtocol, OpenWithoutReopenAnswersMinusOne) {
  NETFILEREQ req;
  req.setMode(OF_READ);
  // A made-up handle, there to show that the refused open overwrites it with -1.
  req.setHandle(5);
  EXPECT_EQ(ql::netprov::serve(NETREQ_OPEN, req, nullptr), -1);
  EXPECT_EQ(req.handle(), -1);
  EXPECT_EQ(ql::netprov::serve(NETREQ_EXISTS, req, nullptr), 0);
  EXPECT_EQ(ql::netprov::serve(99, req, nullptr), 0);
}

// Walks up from the test's own executable to the nearest folder holding bin/qlnnet3; empty when
// there is none. readlink writes no terminator, hence the byte kept spare and the zero put in by
// hand.
std::string providerPath() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[n > 0 ? n : 0] = 0;
  fs::path p(exe);
  // Tests run from their build folder; the program is in the tree's bin folder.
  for (fs::path d = p.parent_path(); !d.empty() && d != d.root_path(); d = d.parent_path())
    if (fs::exists(d / "bin" / "qlnnet3")) return (d / "bin" / "qlnnet3").string();
  return {};
}

// Blocks until the program ends and gives its exit code, -1 when it could not be started, or -2
// when it did not exit normally. The argument pointers borrow from args, and seconds is set only
// if the program started.
int runAndWait(const std::vector<std::string>& args, char** env, double* seconds) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), env) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(ProviderProgram, EndsAtOnceWithoutItsArgumentOrChannel) {
  std::string prog = providerPath();
  ASSERT_FALSE(prog.empty());
  char* env[] = {nullptr};
  double secs = 0;
  EXPECT_EQ(runAndWait({prog}, env, &secs), 0);
  EXPECT_LT(secs, 2.0);
  EXPECT_EQ(runAndWait({prog, "Other"}, env, &secs), 0);
  // The program compares its argument without regard to case, so this run gets past that check and
  // ends at the missing channel.
  EXPECT_EQ(runAndWait({prog, "quillon"}, env, &secs), 0) << "no channel: nobody to serve";
  EXPECT_LT(secs, 2.0);
}

TEST(ProviderProgram, SecondCopyForTheSameParentEnds) {
  std::string prog = providerPath();
  ASSERT_FALSE(prog.empty());
  ql::store::setProviderMode(ProviderMode::Program);
  ASSERT_TRUE(NETPROVIDERSTART());  // the first copy runs and holds its place

  int sv[2];
  // Made without close-on-exec, so the child inherits sv[1] under the number passed in its
  // environment.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string parent = "QUILLON_NET_PARENT=" + std::to_string(getpid());
  std::string channel = "QUILLON_NET_CHANNEL=" + std::to_string(sv[1]);
  std::vector<char*> env = {parent.data(), channel.data(), nullptr};
  std::string arg1 = "Quillon";
  char* argv[] = {prog.data(), arg1.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, env.data()), 0);
  // With this end closed here, the child's exit hangs up sv[0] and the poll wakes early instead of
  // waiting its full two seconds.
  close(sv[1]);
  pollfd p{sv[0], POLLIN, 0};
  int ready = poll(&p, 1, 2000);
  uint8_t hello[8];
  // A hang-up also makes the socket ready, but recv then gives 0; only bytes actually received
  // count as a greeting.
  bool greeted = ready == 1 && recv(sv[0], hello, sizeof hello, MSG_DONTWAIT) > 0;
  close(sv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_FALSE(greeted) << "a second copy must not offer to serve";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ql::store::resetProvider();
  ql::store::setProviderMode(ProviderMode::InProcess);
}

}  // namespace
