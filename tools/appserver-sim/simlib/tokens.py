"""Token settings, HS256 tokens: checking (server side) and making (for tests).

The signing key, issuer and fixed user GUID come from the terminal's ini file
(section "Token", keys "SigningKey", "Issuer", "UserGuid", any letter case) or
from the command line.  Nothing here ever prints a key or a token.
"""
import base64
import hashlib
import hmac
import json
import re
import time
import uuid
from dataclasses import dataclass

TOKEN_SUBJECT = "vykAppServerToken"
TOKEN_TYPES = (0, 1, 2)          # ttvyk, ttApi, ttRefreshToken
USER_TOKEN_LIFETIME = 1800       # seconds, ttvyk
REFRESH_TOKEN_LIFETIME = 18000   # seconds, ttRefreshToken

KEY_RE = re.compile(r"^[A-Za-z0-9]{12}$")
GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")


class SettingsError(ValueError):
    pass


@dataclass(frozen=True)
class TokenSettings:
    signing_key: str
    issuer: str
    user_guid: str

    def validate(self):
        if not KEY_RE.match(self.signing_key or ""):
            raise SettingsError("SigningKey must be 12 letters or digits")
        if not self.issuer:
            raise SettingsError("Issuer must not be empty")
        if not GUID_RE.match(self.user_guid or ""):
            raise SettingsError("UserGuid must be a GUID in braces (38 characters)")
        return self


def read_ini(path):
    """Small ini reader: {section_lower: {key_lower: value}}; ';' and '#' comments."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        raw = raw[3:]
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("latin-1")
    sections = {}
    current = None
    for line in text.splitlines():
        s = line.strip()
        if not s or s[0] in ";#":
            continue
        if s.startswith("[") and s.endswith("]"):
            current = sections.setdefault(s[1:-1].strip().lower(), {})
            continue
        if "=" in s and current is not None:
            k, v = s.split("=", 1)
            current.setdefault(k.strip().lower(), v.strip())
    return sections


def settings_from_ini(path):
    sec = read_ini(path).get("token", {})
    return TokenSettings(sec.get("signingkey", ""), sec.get("issuer", ""), sec.get("userguid", ""))


def _b64url_decode(part):
    if not re.fullmatch(r"[A-Za-z0-9_-]*", part):
        raise ValueError("token part is not base64url")
    return base64.urlsafe_b64decode(part + "=" * (-len(part) % 4))


def _b64url_encode(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def _sign(settings, signing_input):
    return hmac.new(settings.signing_key.encode("utf-8"), signing_input, hashlib.sha256).digest()


@dataclass
class TokenCheck:
    valid: bool
    info: str
    claims: dict


def decode_unverified(token):
    """Claims of a token without any check (for the request record); {} when unreadable."""
    try:
        parts = token.split(".")
        if len(parts) != 3:
            return {}
        claims = json.loads(_b64url_decode(parts[1]))
        return claims if isinstance(claims, dict) else {}
    except Exception:
        return {}


def check_token(settings, token, now=None, leeway=0):
    """Check signature, type and claims of a terminal token."""
    now = time.time() if now is None else now
    if not token:
        return TokenCheck(False, "Invalid (Empty) Token", {})
    parts = token.split(".")
    if len(parts) != 3:
        return TokenCheck(False, "Invalid Token: not a compact JWS", {})
    try:
        header = json.loads(_b64url_decode(parts[0]))
        claims = json.loads(_b64url_decode(parts[1]))
        signature = _b64url_decode(parts[2])
    except Exception as e:
        return TokenCheck(False, "Invalid Token: %s" % e.__class__.__name__, {})
    if not isinstance(header, dict) or not isinstance(claims, dict):
        return TokenCheck(False, "Invalid Token: header or payload is no JSON object", {})
    if header.get("alg") != "HS256":
        return TokenCheck(False, "Invalid Token: alg must be HS256", claims)
    expected = _sign(settings, (parts[0] + "." + parts[1]).encode("ascii"))
    if not hmac.compare_digest(expected, signature):
        return TokenCheck(False, "Invalid Token", claims)

    def fail(msg):
        return TokenCheck(False, msg, claims)

    ttype = claims.get("vykTokenTyp")
    if type(ttype) is not int or ttype not in TOKEN_TYPES:
        return fail("Invlid Tokentyp")
    if claims.get("sub") != TOKEN_SUBJECT:
        return fail("Invalid claim sub")
    if claims.get("iss") != settings.issuer:
        return fail("Invalid claim iss")
    for name in ("iat",) + (("exp",) if ttype in (0, 2) else ()):
        if type(claims.get(name)) not in (int, float) or isinstance(claims.get(name), bool):
            return fail("Missing or invalid claim %s" % name)
    if type(claims.get("vykUserID")) is not int:
        return fail("Missing or invalid claim vykUserID")
    for name in ("vykMandant", "vykAppName", "vykGuid", "vykKey"):
        if not isinstance(claims.get(name), str):
            return fail("Missing or invalid claim %s" % name)
    if not claims["vykKey"]:
        return fail("Empty claim vykKey")
    if ttype == 1 and "exp" in claims:
        return fail("API token must not carry exp")
    if ttype == 0 and claims["vykGuid"] != settings.user_guid:
        return fail("Invalid claim vykGuid")
    if "exp" in claims:
        if claims["exp"] + leeway <= now:
            return fail("Token expired")
        life = USER_TOKEN_LIFETIME if ttype == 0 else REFRESH_TOKEN_LIFETIME
        if claims["exp"] - claims["iat"] > life + 1:
            return fail("Token lifetime longer than %d s" % life)
    if claims["iat"] - leeway > now + 60:
        return fail("Token issued in the future")
    if "nbf" in claims and (type(claims["nbf"]) not in (int, float) or claims["nbf"] - leeway > now):
        return fail("Token not yet valid")
    return TokenCheck(True, "", claims)


def make_token(settings, user_id, mandant="", app_name="", token_type=0, guid=None,
               now=None, lifetime=None, key=None):
    """Make a token the way the terminal does (used by the tests)."""
    now = int(time.time() if now is None else now)
    claims = {
        "sub": TOKEN_SUBJECT,
        "iss": settings.issuer,
        "iat": now,
        "vykUserID": user_id,
        "vykMandant": mandant,
        "vykAppName": app_name,
        "vykTokenTyp": token_type,
        "vykGuid": settings.user_guid if guid is None else guid,
        "vykKey": "{%s}" % str(uuid.uuid4()).upper(),
    }
    if token_type in (0, 2):
        if lifetime is None:
            lifetime = USER_TOKEN_LIFETIME if token_type == 0 else REFRESH_TOKEN_LIFETIME
        claims["exp"] = now + lifetime
    header = _b64url_encode(json.dumps({"alg": "HS256", "typ": "JWT"}, separators=(",", ":")).encode())
    payload = _b64url_encode(json.dumps(claims, separators=(",", ":")).encode())
    signing_key = settings if key is None else TokenSettings(key, settings.issuer, settings.user_guid)
    sig = _b64url_encode(_sign(signing_key, (header + "." + payload).encode("ascii")))
    return header + "." + payload + "." + sig
