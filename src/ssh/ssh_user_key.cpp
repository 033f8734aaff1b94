#include "ssh/ssh_user_key.h"

#include <cryptopp/aes.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/modes.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>
#include <cryptopp/xed25519.h>

#include "ssh/ssh_bcrypt_pbkdf.h"
#include "ssh/ssh_error.h"
#include "ssh/ssh_key_text.h"

namespace ostrane {

namespace {

constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
constexpr std::string_view kEd25519 = "ssh-ed25519";
constexpr std::string_view kEcdsa = "ecdsa-sha2-nistp256";
constexpr std::string_view kRsa = "ssh-rsa";
constexpr std::string_view kRsaSignature = "rsa-sha2-512";
constexpr size_t kAesKey = 32;
constexpr size_t kAesIv = 16;
constexpr size_t kEd25519Public = 32;
constexpr size_t kEd25519Secret = 64;
constexpr size_t kP256Scalar = 32;

using CryptoPP::Integer;

}  // namespace

struct CSshUserKey::Parts {
  std::string type;
  Bytes blob;
  std::string comment;
  Bytes ed25519Seed;
  Integer ecdsaD;
  Integer n, e, d, p, q;
  ~Parts() {
    WipeBytes(ed25519Seed);
    ecdsaD = d = p = q = Integer::Zero();
  }
  // The secret half as the private section of the file writes it.
  void WriteSecret(CSshWriter& w) const {
    w.String(type);
    CSshReader pub(blob);
    pub.Text();
    if (type == kEd25519) {
      const ByteSpan point = pub.String();
      w.String(point);
      Bytes both(ed25519Seed);
      both.insert(both.end(), point.begin(), point.end());
      w.String(both);
      WipeBytes(both);
    } else if (type == kEcdsa) {
      pub.Text();
      w.String("nistp256");
      w.String(pub.String());
      w.Mpint(ecdsaD);
    } else {
      w.Mpint(n);
      w.Mpint(e);
      w.Mpint(d);
      w.Mpint(q.InverseMod(p));
      w.Mpint(p);
      w.Mpint(q);
    }
    w.String(comment);
  }
};

CSshUserKey::CSshUserKey(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
CSshUserKey::~CSshUserKey() = default;
CSshUserKey::CSshUserKey(CSshUserKey&&) noexcept = default;
CSshUserKey& CSshUserKey::operator=(CSshUserKey&&) noexcept = default;

const std::string& CSshUserKey::KeyType() const {
  return parts_->type;
}
const Bytes& CSshUserKey::PublicBlob() const {
  return parts_->blob;
}
const std::string& CSshUserKey::Comment() const {
  return parts_->comment;
}

std::string_view CSshUserKey::SignatureAlgorithm() const {
  return parts_->type == kRsa ? kRsaSignature : std::string_view(parts_->type);
}

std::string CSshUserKey::PublicLine() const {
  return OpenSshPublicLine(parts_->blob, parts_->comment);
}

std::optional<CSshUserKey> CSshUserKey::FromOpenSshFile(std::string_view text,
                                                        std::string_view passphrase,
                                                        SshKeyFileError& error) {
  error = SshKeyFileError::kNotAKey;
  const size_t begin = text.find(kBegin);
  const size_t end = text.find(kEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
    return std::nullopt;
  const Bytes raw = DecodeBase64(text.substr(begin + kBegin.size(), end - begin - kBegin.size()));
  try {
    CSshReader in(raw);
    if (AsText(in.Raw(kMagic.size())) != kMagic) return std::nullopt;
    const std::string cipher(in.Text());
    const std::string kdf(in.Text());
    const ByteSpan kdfOptions = in.String();
    if (in.Uint32() != 1) return std::nullopt;
    const ByteSpan publicBlob = in.String();
    const ByteSpan sealed = in.String();
    Bytes plain(sealed.begin(), sealed.end());
    if (cipher == "aes256-ctr" && kdf == "bcrypt") {
      CSshReader options(kdfOptions);
      const ByteSpan salt = options.String();
      const uint32_t rounds = options.Uint32();
      if (rounds == 0 || rounds > kMaxBcryptRounds || plain.size() % 16 != 0) return std::nullopt;
      if (passphrase.empty()) {
        error = SshKeyFileError::kWrongPassphrase;
        return std::nullopt;
      }
      Bytes keyIv = BcryptPbkdf(passphrase, salt, rounds, kAesKey + kAesIv);
      CryptoPP::CTR_Mode<CryptoPP::AES>::Decryption aes(keyIv.data(), kAesKey,
                                                        keyIv.data() + kAesKey);
      aes.ProcessData(plain.data(), plain.data(), plain.size());
      WipeBytes(keyIv);
    } else if (cipher != "none" || kdf != "none") {
      error = SshKeyFileError::kUnsupported;
      return std::nullopt;
    }
    CSshReader secret(plain);
    // Two equal numbers open the section: a wrong passphrase leaves them different.
    if (secret.Uint32() != secret.Uint32()) {
      WipeBytes(plain);
      error = SshKeyFileError::kWrongPassphrase;
      return std::nullopt;
    }
    auto parts = std::make_unique<Parts>();
    parts->type = std::string(secret.Text());
    parts->blob.assign(publicBlob.begin(), publicBlob.end());
    if (parts->type == kEd25519) {
      const ByteSpan pub = secret.String();
      const ByteSpan both = secret.String();
      if (pub.size() != kEd25519Public || both.size() != kEd25519Secret) return std::nullopt;
      parts->ed25519Seed.assign(both.begin(), both.begin() + kEd25519Public);
    } else if (parts->type == kEcdsa) {
      if (secret.Text() != "nistp256") return std::nullopt;
      secret.String();
      parts->ecdsaD = secret.Mpint();
    } else if (parts->type == kRsa) {
      parts->n = secret.Mpint();
      parts->e = secret.Mpint();
      parts->d = secret.Mpint();
      secret.Mpint();  // iqmp, recomputed by the library
      parts->p = secret.Mpint();
      parts->q = secret.Mpint();
      if (parts->p * parts->q != parts->n) return std::nullopt;
    } else {
      WipeBytes(plain);
      error = SshKeyFileError::kUnsupported;
      return std::nullopt;
    }
    parts->comment = std::string(secret.Text());
    WipeBytes(plain);
    // The public half stored beside the secret must be the secret's own.
    CSshReader blob(parts->blob);
    if (blob.Text() != parts->type) return std::nullopt;
    error = SshKeyFileError::kNone;
    return CSshUserKey(std::move(parts));
  } catch (const CSshError&) {
    return std::nullopt;
  } catch (const CryptoPP::Exception&) {
    return std::nullopt;
  }
}

Bytes CSshUserKey::Sign(ByteSpan data) const {
  CryptoPP::AutoSeededRandomPool random;
  Bytes signature;
  if (parts_->type == kEd25519) {
    CryptoPP::ed25519Signer signer(parts_->ed25519Seed.data());
    signature.resize(signer.MaxSignatureLength());
    signature.resize(signer.SignMessage(random, data.data(), data.size(), signature.data()));
  } else if (parts_->type == kEcdsa) {
    CryptoPP::ECDSA<CryptoPP::ECP, CryptoPP::SHA256>::PrivateKey key;
    key.Initialize(CryptoPP::ASN1::secp256r1(), parts_->ecdsaD);
    CryptoPP::ECDSA<CryptoPP::ECP, CryptoPP::SHA256>::Signer signer(key);
    Bytes p1363(signer.MaxSignatureLength());
    p1363.resize(signer.SignMessage(random, data.data(), data.size(), p1363.data()));
    // SSH carries r and s as two mpints.
    CSshWriter w(signature);
    w.Mpint(Integer(p1363.data(), kP256Scalar));
    w.Mpint(Integer(p1363.data() + kP256Scalar, kP256Scalar));
  } else {
    CryptoPP::InvertibleRSAFunction f;
    f.Initialize(parts_->n, parts_->e, parts_->d, parts_->p, parts_->q,
                 parts_->d % (parts_->p - Integer::One()), parts_->d % (parts_->q - Integer::One()),
                 parts_->q.InverseMod(parts_->p));
    CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA512>::Signer signer(f);
    signature.resize(signer.MaxSignatureLength());
    signature.resize(signer.SignMessage(random, data.data(), data.size(), signature.data()));
  }
  Bytes out;
  CSshWriter w(out);
  w.String(SignatureAlgorithm());
  w.String(signature);
  return out;
}

CSshUserKey CSshUserKey::Generate(SshNewKeyType type, std::string comment) {
  CryptoPP::AutoSeededRandomPool random;
  auto parts = std::make_unique<Parts>();
  parts->comment = std::move(comment);
  CSshWriter blob(parts->blob);
  switch (type) {
    case SshNewKeyType::kEd25519: {
      CryptoPP::ed25519Signer signer;
      signer.AccessPrivateKey().GenerateRandom(random);
      const auto& key = dynamic_cast<const CryptoPP::ed25519PrivateKey&>(signer.GetPrivateKey());
      parts->type = kEd25519;
      parts->ed25519Seed.assign(key.GetPrivateKeyBytePtr(),
                                key.GetPrivateKeyBytePtr() + kEd25519Public);
      blob.String(kEd25519);
      blob.String(ByteSpan(key.GetPublicKeyBytePtr(), kEd25519Public));
      break;
    }
    case SshNewKeyType::kEcdsaP256: {
      CryptoPP::ECDSA<CryptoPP::ECP, CryptoPP::SHA256>::PrivateKey key;
      key.Initialize(random, CryptoPP::ASN1::secp256r1());
      parts->type = kEcdsa;
      parts->ecdsaD = key.GetPrivateExponent();
      const auto& group = key.GetGroupParameters();
      const CryptoPP::ECP::Point q = group.ExponentiateBase(parts->ecdsaD);
      Bytes point(group.GetCurve().EncodedPointSize(false));
      group.GetCurve().EncodePoint(point.data(), q, false);
      blob.String(kEcdsa);
      blob.String("nistp256");
      blob.String(point);
      break;
    }
    case SshNewKeyType::kRsa3072: {
      CryptoPP::InvertibleRSAFunction f;
      f.Initialize(random, 3072, Integer(65537));
      parts->type = kRsa;
      parts->n = f.GetModulus();
      parts->e = f.GetPublicExponent();
      parts->d = f.GetPrivateExponent();
      parts->p = f.GetPrime1();
      parts->q = f.GetPrime2();
      blob.String(kRsa);
      blob.Mpint(parts->e);
      blob.Mpint(parts->n);
      break;
    }
  }
  return CSshUserKey(std::move(parts));
}

std::string CSshUserKey::ToOpenSshFile(std::string_view passphrase) const {
  CryptoPP::AutoSeededRandomPool random;
  const bool sealed = !passphrase.empty();
  const size_t block = sealed ? 16 : 8;
  Bytes secret;
  CSshWriter s(secret);
  const uint32_t check = random.GenerateWord32();
  s.Uint32(check);
  s.Uint32(check);
  parts_->WriteSecret(s);
  for (uint8_t pad = 1; secret.size() % block != 0; ++pad) secret.push_back(pad);

  Bytes kdfOptions;
  if (sealed) {
    Bytes salt(16);
    random.GenerateBlock(salt.data(), salt.size());
    CSshWriter o(kdfOptions);
    o.String(salt);
    o.Uint32(kNewKeyRounds);
    Bytes keyIv = BcryptPbkdf(passphrase, salt, kNewKeyRounds, kAesKey + kAesIv);
    CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption aes(keyIv.data(), kAesKey,
                                                      keyIv.data() + kAesKey);
    aes.ProcessData(secret.data(), secret.data(), secret.size());
    WipeBytes(keyIv);
  }
  Bytes file(kMagic.begin(), kMagic.end());
  CSshWriter w(file);
  w.String(sealed ? "aes256-ctr" : "none");
  w.String(sealed ? "bcrypt" : "none");
  w.String(kdfOptions);
  w.Uint32(1);
  w.String(parts_->blob);
  w.String(secret);
  WipeBytes(secret);
  const std::string body = EncodeBase64(file);
  std::string text = std::string(kBegin) + "\n";
  for (size_t at = 0; at < body.size(); at += 70) text += body.substr(at, 70) + "\n";
  return text + std::string(kEnd) + "\n";
}

std::optional<std::pair<std::string, Bytes>> OpenSshFilePublicKey(std::string_view text) {
  const size_t begin = text.find(kBegin);
  const size_t end = text.find(kEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
    return std::nullopt;
  const Bytes raw = DecodeBase64(text.substr(begin + kBegin.size(), end - begin - kBegin.size()));
  try {
    CSshReader in(raw);
    if (AsText(in.Raw(kMagic.size())) != kMagic) return std::nullopt;
    in.String();
    in.String();
    in.String();
    if (in.Uint32() != 1) return std::nullopt;
    const ByteSpan blob = in.String();
    CSshReader type(blob);
    return std::make_pair(std::string(type.Text()), Bytes(blob.begin(), blob.end()));
  } catch (const CSshError&) {
    return std::nullopt;
  }
}

std::string_view SshKeyFileErrorText(SshKeyFileError error) {
  switch (error) {
    case SshKeyFileError::kNone:
      return "";
    case SshKeyFileError::kNotAKey:
      return "The file is not an OpenSSH private key, or it is damaged.";
    case SshKeyFileError::kUnsupported:
      return "The key file uses a key type or protection this program does not support.";
    case SshKeyFileError::kWrongPassphrase:
      return "The passphrase of the key file is wrong.";
  }
  return "";
}

}  // namespace ostrane
