// OpenSSH private-key files made by ssh-keygen, read back: each key type, with and without a
// passphrase (bcrypt-pbkdf and aes256-ctr), the public half equal to ssh-keygen's, signatures
// that verify, and a wrong passphrase told apart from a damaged file.
#include "ssh/ssh_user_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ssh/ssh_host_key.h"
#include "ssh/ssh_key_text.h"
#include "support/test_folder.h"

namespace ostrane {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct KeygenCase {
  const char* type;
  const char* bits;
  const char* passphrase;
  const char* algorithm;
};

class SshUserKeyFiles : public ::testing::TestWithParam<KeygenCase> {};

TEST_P(SshUserKeyFiles, KeygenFileOpensAndSigns) {
  const KeygenCase c = GetParam();
  const auto dir = test::FreshTestFolder();
  const std::string file = (dir / c.type).string();
  const std::string command = std::string("ssh-keygen -q -t ") + c.type + " -b " + c.bits +
                              " -C tester@box -N '" + c.passphrase + "' -f " + file + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = Read(file);
  SshKeyFileError error = SshKeyFileError::kNone;
  const auto key = CSshUserKey::FromOpenSshFile(text, c.passphrase, error);
  ASSERT_TRUE(key.has_value()) << SshKeyFileErrorText(error);
  EXPECT_EQ(key->Comment(), "tester@box");
  // The public line is ssh-keygen's .pub file.
  std::string pub = Read(file + ".pub");
  while (!pub.empty() && pub.back() == '\n') pub.pop_back();
  EXPECT_EQ(key->PublicLine(), pub);
  EXPECT_EQ(key->SignatureAlgorithm(), c.algorithm);
  const Bytes message{'s', 'i', 'g', 'n', ' ', 'm', 'e'};
  const SshHostKeyInfo* verifier = FindSshHostKey(c.algorithm);
  ASSERT_NE(verifier, nullptr);
  EXPECT_TRUE(verifier->verify(c.algorithm, key->PublicBlob(), key->Sign(message), message));
  const Bytes other{'o', 't', 'h', 'e', 'r'};
  EXPECT_FALSE(verifier->verify(c.algorithm, key->PublicBlob(), key->Sign(message), other));

  if (*c.passphrase != '\0') {
    EXPECT_FALSE(CSshUserKey::FromOpenSshFile(text, "wrong", error).has_value());
    EXPECT_EQ(error, SshKeyFileError::kWrongPassphrase);
    EXPECT_FALSE(CSshUserKey::FromOpenSshFile(text, "", error).has_value());
    EXPECT_EQ(error, SshKeyFileError::kWrongPassphrase);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, SshUserKeyFiles,
                         ::testing::Values(KeygenCase{"ed25519", "256", "ed pass", "ssh-ed25519"},
                                           KeygenCase{"ed25519", "256", "", "ssh-ed25519"},
                                           KeygenCase{"ecdsa", "256", "ec pass",
                                                      "ecdsa-sha2-nistp256"},
                                           KeygenCase{"rsa", "3072", "rsa pass", "rsa-sha2-512"}),
                         [](const auto& instance) {
                           return std::string(instance.param.type) +
                                  (*instance.param.passphrase ? "_protected" : "_plain");
                         });

TEST(SshUserKeyFile, DamagedAndForeignFilesAreNotKeys) {
  SshKeyFileError error = SshKeyFileError::kNone;
  EXPECT_FALSE(CSshUserKey::FromOpenSshFile("hello", "", error).has_value());
  EXPECT_EQ(error, SshKeyFileError::kNotAKey);
  const std::string truncated =
      "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
      "-----END OPENSSH PRIVATE KEY-----\n";
  EXPECT_FALSE(CSshUserKey::FromOpenSshFile(truncated, "", error).has_value());
  EXPECT_EQ(error, SshKeyFileError::kNotAKey);
}

}  // namespace
}  // namespace ostrane

namespace ostrane {
namespace {

// Keys made here are files ssh-keygen opens with the passphrase and reads the same public key
// from; the file comes back whole through our own reader.
TEST(SshUserKeyCreation, NewKeysAreFilesSshKeygenOpens) {
  const auto dir = test::FreshTestFolder();
  for (SshNewKeyType type :
       {SshNewKeyType::kEd25519, SshNewKeyType::kEcdsaP256, SshNewKeyType::kRsa3072}) {
    const CSshUserKey key = CSshUserKey::Generate(type, "made-here");
    const std::string file = (dir / "key").string();
    { std::ofstream(file) << key.ToOpenSshFile("new pass"); }
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string out = (dir / "key.out").string();
    ASSERT_EQ(std::system(("ssh-keygen -y -P 'new pass' -f " + file + " > " + out).c_str()), 0)
        << key.KeyType();
    std::string line = Read(out);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    EXPECT_EQ(line, key.PublicLine()) << key.KeyType();
    SshKeyFileError error = SshKeyFileError::kNone;
    const auto back = CSshUserKey::FromOpenSshFile(Read(file), "new pass", error);
    ASSERT_TRUE(back.has_value()) << SshKeyFileErrorText(error);
    EXPECT_EQ(back->PublicBlob(), key.PublicBlob());
    EXPECT_FALSE(CSshUserKey::FromOpenSshFile(Read(file), "other", error).has_value());
  }
}

}  // namespace
}  // namespace ostrane
