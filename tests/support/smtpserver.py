"""A loopback SMTP server for the mail tests (aiosmtpd, Debian's python3).

Requires login (user and password given by --user and --password) and TLS: implicit
("tls"), STARTTLS ("starttls") or none at all ("plain", to show that the
client refuses it). Every accepted message is read back with the email
package and written as one JSON line to --out; every login attempt too.
Prints "READY <port> <certificate>" when it listens; ends when its standard
input closes or after --lifetime seconds, so it never outlives a test.
"""
import argparse, email, email.policy, json, logging, os, socket, ssl, subprocess, sys, threading
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

p = argparse.ArgumentParser()
p.add_argument("--mode", choices=["tls", "starttls", "plain"], required=True)
p.add_argument("--user", default="shop")
p.add_argument("--password", default="secret")
p.add_argument("--reject", action="append", default=[])
p.add_argument("--out", required=True)
p.add_argument("--dir", required=True)
p.add_argument("--lifetime", type=float, default=120)
a = p.parse_args()
logging.getLogger("mail.log").setLevel(logging.ERROR)

lock = threading.Lock()
def record(entry):
    with lock, open(a.out, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")

cert, key = os.path.join(a.dir, "cert.pem"), os.path.join(a.dir, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                "-days", "1", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"], check=True, capture_output=True)
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)

def authenticate(server, session, envelope, mechanism, auth_data):
    login, password = auth_data.login.decode(), auth_data.password.decode()
    record({"auth": login})
    # handled=False: aiosmtpd then answers a refused login with 535 itself;
    # by default it leaves the answer to us and the client waits for nothing.
    return AuthResult(success=(login == a.user and password == a.password), handled=False)

saved = [0]
def attachment(part):
    saved[0] += 1
    path = os.path.join(a.dir, "attachment-%d" % saved[0])
    with open(path, "wb") as f:
        f.write(part.get_content())
    return {"filename": part.get_filename(), "content_type": part.get_content_type(), "file": path}

class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in a.reject:
            return "550 5.1.1 mailbox unavailable here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        sender = msg["from"].addresses[0]
        record({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "headers": list(msg.keys()),
            "subject": str(msg["subject"]),
            "from_name": sender.display_name,
            "from_addr": sender.addr_spec,
            "to": [x.addr_spec for x in msg["to"].addresses],
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "cte": msg["content-transfer-encoding"],
            "has_date": msg["date"] is not None and msg["date"].datetime is not None,
            "has_id": msg["message-id"] is not None,
            "body": (msg.get_body(preferencelist=("plain",)) if msg.is_multipart() else msg).get_content(),
            "attachments": [attachment(x) for x in msg.iter_attachments()],
        })
        return "250 Message accepted"

with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]

opts = dict(hostname="127.0.0.1", port=port, authenticator=authenticate, auth_required=True)
if a.mode == "tls":
    ctl = Controller(Handler(), ssl_context=ctx, auth_require_tls=False, **opts)
elif a.mode == "starttls":
    ctl = Controller(Handler(), tls_context=ctx, require_starttls=True, **opts)
else:
    ctl = Controller(Handler(), auth_require_tls=False, **opts)
ctl.start()
print("READY", port, cert, flush=True)

done = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
done.wait(a.lifetime)
ctl.stop()
