#!/usr/bin/python3
"""A second client of the collection, as a phone's diary app: edits, adds, deletes and rewrites
journal entries with python3-caldav and python3-icalendar, writing blindly (no If-Match).

phone.py URL USER PASSWORD-FILE ACTION ARGS...
  describe NAME TEXT     replace the DESCRIPTION of resource NAME
  add NAME DATE TEXT     a new journal entry of its own UID on DATE (YYYYMMDD)
  delete NAME            delete resource NAME
  rewrite NAME           store NAME again with the properties reordered and refolded
  dtstart NAME           print the DTSTART line of NAME as stored
"""
import sys
import uuid
import caldav
import icalendar

url, user, password_file, action = sys.argv[1:5]
args = sys.argv[5:]
with open(password_file, encoding="utf-8") as f:
    password = f.read().rstrip("\n")
client = caldav.DAVClient(url=url, username=user, password=password)
headers = {"Content-Type": "text/calendar; charset=utf-8"}


def get(name):
    r = client.request(url + name, "GET")
    if r.status != 200:
        sys.exit("GET %s: %s" % (name, r.status))
    return r._raw if isinstance(r._raw, bytes) else r._raw.encode()


def put(name, data):
    r = client.put(url + name, data, headers)
    if r.status not in (200, 201, 204):
        sys.exit("PUT %s: %s" % (name, r.status))


if action == "describe":
    cal = icalendar.Calendar.from_ical(get(args[0]))
    for c in cal.walk("VJOURNAL"):
        c["DESCRIPTION"] = icalendar.vText(args[1])
        c["SUMMARY"] = icalendar.vText(args[1].split("\n")[0])
    put(args[0], cal.to_ical())
elif action == "add":
    cal = icalendar.Calendar()
    cal.add("prodid", "-//phone//diary//EN")
    cal.add("version", "2.0")
    j = icalendar.Journal()
    j.add("uid", str(uuid.uuid4()))
    j.add("dtstamp", icalendar.vDatetime.from_ical("20261201T080000Z"))
    j.add("dtstart", icalendar.vDate.from_ical(args[1]))
    j.add("summary", args[2].split("\n")[0])
    j.add("description", args[2])
    cal.add_component(j)
    put(args[0], cal.to_ical())
elif action == "delete":
    r = client.delete(url + args[0])
    if r.status not in (200, 204):
        sys.exit("DELETE: %s" % r.status)
elif action == "rewrite":
    cal = icalendar.Calendar.from_ical(get(args[0]))
    for c in cal.walk("VJOURNAL"):
        props = list(c.items())
        c.clear()
        for k, v in reversed(props):
            c[k] = v
    put(args[0], cal.to_ical())
elif action == "dtstart":
    for line in get(args[0]).decode().splitlines():
        if line.startswith("DTSTART"):
            print(line)
else:
    sys.exit("unknown action " + action)
