#!/usr/bin/env python3
"""An independent back-office for timing the program's start-up product pull from outside.

Serves HTTPS on 127.0.0.1 with the product reply ("sync/products") serialised before it
listens, answers the other requests a start-up makes with small plausible replies, and
writes one JSON line per request to --events: the path (without the query) and the time the
request arrived (its header read), on the system's monotonic clock in milliseconds, the clock
of the program's trace (BREVOLAN_TRACE=1).

    server.py --port 18930 --cert server.crt --key server.key --products 20000 --events ev.jsonl

With --hold FILE the product reply waits until FILE exists: the pull then runs while the
program already shows its first screen (for typing into it meanwhile).
"""
import argparse
import datetime
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
from urllib.parse import urlsplit


def product_record(i):
    # The records of bench/sync_bench.cpp: about 3 in 100 come with three variants
    # (606 of 20,000 here; a real shop's reply had 598).
    p = {
        "product_id": i,
        "product_name": "Produk Contoh Nomor %d Rasa Coklat" % i,
        "product_code": "BRG-%06d" % i,
        "purchase_price": 1500.0 + i,
        "selling_price": 2000.0 + i,
        "stock": i % 50,
        "min_stock": 5,
        "product_image": None,
        "category_id": i % 12,
        "category_name": "Kategori %d" % (i % 12),
        "shelf_location": "Rak %d" % (i % 30),
        "description": "Barang dagangan koperasi pondok nomor %d" % i,
        "is_active": 1,
        "product_type": "regular",
    }
    if i % 33 == 0:
        p["variants"] = [{"variant_id": i * 10 + v, "variant_name": "Ukuran %d" % v,
                          "selling_price": 2000.0 + i + v * 500, "stock": (i + v) % 20} for v in (1, 2, 3)]
    return p


def dump(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode()


def stamp(delta_days=0):
    t = datetime.datetime.now() + datetime.timedelta(days=delta_days)
    return t.strftime("%Y-%m-%d %H:%M:%S")


def ok(data, message="OK"):
    return {"success": True, "status": "success", "message": message, "data": data}


def staff_record(i):
    return {"bump_user_id": i, "username": "kasir%d" % i, "full_name": "Kasir Nomor %d" % i, "role": "kasir",
            "branch_id": 1, "revoked": False, "offline_enrolled": True,
            "rfid_token_verifier": "$2b$10$P88/8cw3LUfOLN7/KrfKYOJvnsZ27SrqiIc8Xr/cy9B2.LsW3R8gm",
            "offline_pin_verifier": "$2b$10$JjuOddBy94U1c0KjZ9mad.5W6e2OoxYDH40VlBIImWOuJTiWywRr2"}


def customer_record(i):
    return {"id": i, "name": "Santri Nomor %d" % i, "owner_type": "asatidz" if i % 10 == 0 else "santri",
            "rfid_number": "RF%08d" % i, "identity_number": "3201%012d" % i, "balance": 150000.0 + i,
            "outstanding_debt": 0, "is_blocked": 0, "transaction_limit": 50000, "daily_limit": 100000,
            "spent_today": 0}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--products", type=int, default=20000)
    ap.add_argument("--events", required=True)
    ap.add_argument("--hold", help="answer the product request only once this file exists (at most 60 s)")
    args = ap.parse_args()

    products = dump(ok({"products": [product_record(i) for i in range(1, args.products + 1)],
                        "sync_timestamp": stamp()}, "Produk berhasil disinkronkan"))
    products_delta = dump(ok({"products": [], "sync_timestamp": stamp()}, "Produk berhasil disinkronkan"))
    staff = dump(ok({"staff": [staff_record(i) for i in range(1, 21)], "sync_timestamp": stamp()}))
    customer_pages = {}
    for page in (1, 2, 3):
        customer_pages[page] = dump(ok({"customers": [customer_record(i) for i in range((page - 1) * 200 + 1, page * 200 + 1)],
                                        "pagination": {"page": page, "per_page": 200, "santri_total": 540,
                                                       "asatidz_total": 60}}))
    empty_page = dump(ok({"customers": [], "pagination": {"santri_total": 540, "asatidz_total": 60}}))
    shift_dashboard = dump(ok({"active_shift": None,
                               "shift_summary": {"total_sales": 0, "cash_sales": 0, "non_cash_sales": 0},
                               "shift_trx_count": 0, "recent_sales": [],
                               "low_stock_items": [{"product_name": "Produk Contoh Nomor 50 Rasa Coklat", "stock": 0,
                                                    "min_stock": 5}],
                               "shift_history": []}))
    device = dump(ok({"device_id": "", "provisioned": True, "branch_id": 1, "credential_expires_at": stamp(30)}))
    latest = dump({"success": True, "data": {"version": "0.1.0", "build_number": 1, "release_notes": "Versi saat ini."}})
    health = dump({"success": True, "status": "success", "message": "OK"})
    notifications = dump({"success": True, "count": 0, "alerts": []})
    notification_list = dump(ok({"notifications": [], "unread_count": 0}))
    sync_status = dump(ok({"pending_count": 0, "conflict_count": 0, "failed_count": 0, "processed_count": 0,
                           "last_sync_at": None}))
    generic = dump(ok({}))
    # The replies that never change, by the end of their path ("/notifications/list" before
    # "/notifications").
    fixed = [("/sync/staff", staff), ("/sync/device-status", device), ("/sync/status", sync_status),
             ("/shifts/dashboard", shift_dashboard), ("/app/latest-version", latest), ("/health", health),
             ("/notifications/list", notification_list), ("/notifications", notifications)]
    not_found = dump({"success": False, "status": "error", "message": "Tidak ditemukan"})

    events = open(args.events, "a", buffering=1)
    lock = threading.Lock()

    def note(**fields):
        with lock:
            events.write(json.dumps(fields) + "\n")

    def reply_for(method, path, query):
        if method == "GET":
            if path.endswith("/sync/products"):
                # An incremental pull after the first: nothing changed since.
                return 200, (products_delta if "last_sync=" in query else products)
            if path.endswith("/sync/customers"):
                page = 1
                for part in query.split("&"):
                    if part.startswith("page="):
                        page = int(part[5:] or "1")
                return 200, customer_pages.get(page, empty_page)
            for suffix, body in fixed:
                if path.endswith(suffix):
                    return 200, body
            return 404, not_found
        return 200, generic

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def answer(self, method):
            arrived = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0
            url = urlsplit(self.path)
            n = int(self.headers.get("Content-Length") or 0)
            if n:
                self.rfile.read(n)
            status, data = reply_for(method, url.path, url.query)
            note(event="request", method=method, path=url.path, arrived_ms=arrived, status=status, bytes=len(data))
            if args.hold and url.path.endswith("/sync/products"):
                limit = time.monotonic() + 60
                while not os.path.exists(args.hold) and time.monotonic() < limit:
                    time.sleep(0.005)
                note(event="products released", path=url.path,
                     released_ms=time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0)
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            if url.path.endswith("/sync/products"):
                note(event="products written", path=url.path,
                     done_ms=time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0)

        def do_GET(self):
            self.answer("GET")

        def do_POST(self):
            self.answer("POST")

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", args.port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready %d products, %d bytes" % (args.products, len(products)), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
