#!/usr/bin/python3
"""Makes the certificates of the TLS tests into a folder (PEM files).

  make_certificates.py DIR

  ca.pem                 the CA the updater is told to trust (ca.key beside it)
  good.pem, good.key     signed by ca.pem, for the IP address 127.0.0.1 and the
                         DNS name "files.test"
  wrong-name.pem, .key   signed by ca.pem, for the IP address 127.0.0.2 and the
                         DNS name "127.0.0.1": an IP address is never matched
                         against a DNS name
  expired.pem, .key      signed by ca.pem, for 127.0.0.1, expired a year ago
  stranger.pem, .key     for 127.0.0.1, signed by a CA nobody trusts
"""
import datetime
import ipaddress
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

NOW = datetime.datetime.utcnow()
DAY = datetime.timedelta(days=1)


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def make_ca(label):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name(label)).issuer_name(name(label))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(NOW - DAY).not_valid_after(NOW + 30 * DAY)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                                         data_encipherment=False, key_agreement=False, key_cert_sign=True,
                                         crl_sign=True, encipher_only=False, decipher_only=False), critical=True)
            .sign(key, hashes.SHA256()))
    return key, cert


def make_server(ca, ip, dns, before, after):
    ca_key, ca_cert = ca
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name("update file server")).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(before).not_valid_after(after)
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address(ip)),
                                                        x509.DNSName(dns)]), critical=False)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def write(folder, stem, pair):
    key, cert = pair
    with open(f"{folder}/{stem}.pem", "wb") as out:
        out.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(f"{folder}/{stem}.key", "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))


def main():
    folder = sys.argv[1]
    ca = make_ca("updater test CA")
    write(folder, "ca", ca)
    write(folder, "good", make_server(ca, "127.0.0.1", "files.test", NOW - DAY, NOW + 30 * DAY))
    write(folder, "wrong-name", make_server(ca, "127.0.0.2", "127.0.0.1", NOW - DAY, NOW + 30 * DAY))
    write(folder, "expired", make_server(ca, "127.0.0.1", "files.test", NOW - 400 * DAY, NOW - 365 * DAY))
    write(folder, "stranger", make_server(make_ca("nobody's CA"), "127.0.0.1", "files.test", NOW - DAY, NOW + 30 * DAY))


if __name__ == "__main__":
    main()
