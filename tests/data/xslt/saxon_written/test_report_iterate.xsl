<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:x="http://www.jenitennison.com/xslt/xspec" exclude-result-prefixes="xs">
  <xsl:output indent="yes"/>
  <xsl:template match="/">
    <x:report date="2024-01-01T00:00:00Z" xspec="file:/tests/books.xspec" stylesheet="file:/src/books.xsl">
      <xsl:iterate select="//book">
        <xsl:param name="passed" select="0" as="xs:integer"/>
        <xsl:param name="failed" select="0" as="xs:integer"/>
        <xsl:on-completion>
          <x:summary passed="{$passed}" failed="{$failed}" total="{$passed + $failed}"/>
        </xsl:on-completion>
        <xsl:variable name="ok" select="xs:decimal(price) lt 100"/>
        <x:scenario id="scenario{position()}">
          <x:label>price of <xsl:value-of select="@id"/></x:label>
          <x:result select="{price}"><xsl:sequence select="price"/></x:result>
          <x:test id="scenario{position()}-expect1" successful="{$ok}">
            <x:label>is below 100</x:label>
            <xsl:if test="not($ok)"><x:expect select="'&lt; 100'"/></xsl:if>
          </x:test>
        </x:scenario>
        <xsl:next-iteration>
          <xsl:with-param name="passed" select="$passed + (if ($ok) then 1 else 0)"/>
          <xsl:with-param name="failed" select="$failed + (if ($ok) then 0 else 1)"/>
        </xsl:next-iteration>
      </xsl:iterate>
    </x:report>
  </xsl:template>
</xsl:stylesheet>
