<?xml version="1.0"?>
<!-- The same checks in XSLT 1.0: a node set met by a boolean compares its
     own boolean value (true for any non-empty set). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <out>
      <xsl:for-each select="rules/rule">
        <r id="{@id}" failed="{flag = false()}" passed="{flag = true()}" unequal="{flag != false()}"
           big="{amount &gt; 9}" ten="{amount = '10'}" missing="{nothing = false()}"/>
      </xsl:for-each>
    </out>
  </xsl:template>
</xsl:stylesheet>
