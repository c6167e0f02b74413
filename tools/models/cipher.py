"""Enciphering of model files the way the product's model loader deciphers them:
AES-256 in CBC mode with PKCS#7 padding, through the openssl command."""

import subprocess

# The default of the model-key setting: the product deciphers every model file
# with this key and initialisation vector unless the setting says otherwise.
MODEL_KEY_HEX = "9c41e7a20b58d3f6c1297e4a80d5b36f2e91c07a4d68b3e5f0127c9a3b84d6e1"
MODEL_IV_HEX = "5e2a9f71c30d84b6e9172a5fc4083d6b"

# The loader takes a file whose first 1024 bytes hold more than 512 printable
# characters as not enciphered.
PLAIN_TEST_BYTES = 1024
PLAIN_TEST_LIMIT = 512


def _openssl(args, data):
    cmd = ["openssl", "enc", "-aes-256-cbc", "-K", MODEL_KEY_HEX, "-iv", MODEL_IV_HEX] + args
    return subprocess.run(cmd, input=data, stdout=subprocess.PIPE, check=True).stdout


def encipher(plain):
    return _openssl([], plain)


def decipher(data):
    return _openssl(["-d"], data)


def looks_plain(data):
    head = data[:PLAIN_TEST_BYTES]
    return sum(0x20 <= b <= 0x7E for b in head) > PLAIN_TEST_LIMIT
