<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CDlgCamControl</name>
    <message>
        <source>White Balance</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>AWB</source>
        <translation>AWB</translation>
    </message>
    <message>
        <source>ATW</source>
        <translation>ATW</translation>
    </message>
    <message>
        <source>MANUAL</source>
        <translation>MANUELL</translation>
    </message>
    <message>
        <source>PUSH</source>
        <translation>PUSH</translation>
    </message>
    <message>
        <source>TRIG</source>
        <translation>TRIG</translation>
    </message>
    <message>
        <source>RED</source>
        <translation>ROT</translation>
    </message>
    <message>
        <source>BLUE</source>
        <translation>BLAU</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>AUTO</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <source>SHUT pri</source>
        <translation>Zeitvorw.</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Deblur</source>
        <translation>Deblur</translation>
    </message>
    <message>
        <source>Exp.Comp</source>
        <translation>Bel.-Korr.</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>AGC Limit</source>
        <translation>AGC-Grenze</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>Verschluss</translation>
    </message>
    <message>
        <source>Back Light</source>
        <translation>Gegenlicht</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>WDR</source>
        <translation>WDR</translation>
    </message>
    <message>
        <source>BLC</source>
        <translation>BLC</translation>
    </message>
    <message>
        <source>SPOT</source>
        <translation>SPOT</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>Rauschminderung</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Black Level</source>
        <translation>Schwarzwert</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Runter</translation>
    </message>
    <message>
        <source>Day/ Night</source>
        <translation>Tag/ Nacht</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>B/W</source>
        <translation>S/W</translation>
    </message>
    <message>
        <source>Image Effect</source>
        <translation>Bildeffekt</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Kippen</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Spiegeln</translation>
    </message>
    <message>
        <source>Defog</source>
        <translation>Entnebeln</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>Negativ</translation>
    </message>
    <message>
        <source>CAM Initialize</source>
        <translation>Kamera initialisieren</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Geräteadresse</translation>
    </message>
    <message>
        <source>Register address</source>
        <translation>Registeradresse</translation>
    </message>
    <message>
        <source># bytes</source>
        <translation>Anz. Bytes</translation>
    </message>
    <message>
        <source>Read data</source>
        <translation>Gelesene Daten</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Write data</source>
        <translation>Schreibdaten</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
</context>
<context>
    <name>CKamvioDlg</name>
    <message>
        <source>Kamvio Cam Control</source>
        <translation>Kamvio Cam Control</translation>
    </message>
    <message>
        <source>Save profile...</source>
        <translation>Profil speichern...</translation>
    </message>
    <message>
        <source>Apply profile...</source>
        <translation>Profil anwenden...</translation>
    </message>
    <message>
        <source>Read from camera</source>
        <translation>Aus Kamera lesen</translation>
    </message>
    <message>
        <source>Show the camera&apos;s current settings in the panel</source>
        <translation>Die aktuellen Einstellungen der Kamera im Bedienfeld zeigen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
</context>
<context>
    <name>LogLine</name>
    <message>
        <source>Transfer status: success.</source>
        <translation>Übertragung: erfolgreich.</translation>
    </message>
    <message>
        <source>Transfer status: failed.</source>
        <translation>Übertragung: fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Reading camera data...</source>
        <translation>Kameradaten werden gelesen...</translation>
    </message>
    <message>
        <source>Writing camera data...</source>
        <translation>Kameradaten werden geschrieben...</translation>
    </message>
    <message>
        <source>Settings read from the camera.</source>
        <translation>Einstellungen aus der Kamera gelesen.</translation>
    </message>
    <message>
        <source>Transfer refused: too many pending requests.</source>
        <translation>Übertragung abgelehnt: zu viele wartende Anfragen.</translation>
    </message>
    <message>
        <source>%1 device(s) detected.</source>
        <translation>%1 Gerät(e) gefunden.</translation>
    </message>
    <message>
        <source>Settings read from the camera; left as they were: %1.</source>
        <translation>Einstellungen aus der Kamera gelesen; unverändert gelassen: %1.</translation>
    </message>
    <message>
        <source>Reading the settings from the camera failed at %1.</source>
        <translation>Das Lesen der Einstellungen aus der Kamera schlug fehl bei %1.</translation>
    </message>
    <message>
        <source>Transfer dropped: %1 queued request(s) would fail the same way.</source>
        <translation>Übertragung verworfen: %1 wartende Anfrage(n) würden ebenso scheitern.</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Enter a byte count of at least 1.</source>
        <translation>Geben Sie eine Byteanzahl von mindestens 1 ein.</translation>
    </message>
    <message>
        <source>At most 32 bytes can be read at once.</source>
        <translation>Es können höchstens 32 Bytes auf einmal gelesen werden.</translation>
    </message>
    <message>
        <source>Enter at least one data byte.</source>
        <translation>Geben Sie mindestens ein Datenbyte ein.</translation>
    </message>
    <message>
        <source>Failed to open handle to device.
Try turning it off, then on again.</source>
        <translation>Das Gerät konnte nicht geöffnet werden.
Schalten Sie es aus und wieder ein.</translation>
    </message>
    <message>
        <source>Please select one of attached USB devices first.</source>
        <translation>Bitte wählen Sie zuerst eines der angeschlossenen USB-Geräte.</translation>
    </message>
    <message>
        <source>Camera Contrl</source>
        <translation>Kamerasteuerung</translation>
    </message>
    <message>
        <source>Kamvio Cam Control
</source>
        <translation>Kamvio Cam Control
</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>n. v.</translation>
    </message>
    <message>
        <source>The profile was not applied; nothing was sent to the camera.</source>
        <translation>Das Profil wurde nicht angewendet; nichts wurde an die Kamera gesendet.</translation>
    </message>
    <message>
        <source>The profile could not be saved.</source>
        <translation>Das Profil konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Kamvio Cam Control</source>
        <translation>Kamvio Cam Control</translation>
    </message>
</context>
<context>
    <name>kamvio::CDlgCamControl</name>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
</context>
<context>
    <name>kamvio::CKamvioDlg</name>
    <message>
        <source>Save profile</source>
        <translation>Profil speichern</translation>
    </message>
    <message>
        <source>Apply profile</source>
        <translation>Profil anwenden</translation>
    </message>
    <message>
        <source>Kamvio profiles (*.kamvio);;All files (*)</source>
        <translation>Kamvio-Profile (*.kamvio);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Camera %1</source>
        <translation>Kamera %1</translation>
    </message>
</context>
</TS>
